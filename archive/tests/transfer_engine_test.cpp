#include "archive/transfer_engine.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "archive/event_codes.h"
#include "archive/tests/archive_server_fixture.h"

namespace korvalis {
namespace {

using namespace std::chrono_literals;
using testing::ArchiveServer;
using testing::RecordingTarget;

const std::string kApid = "TH-1951-58455-2341-36-00017";  // film 004010472, page 17

std::string text(std::span<const unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string logLineFor(const ArchiveServer& server, std::string_view pathPart) {
  for (const auto& line : server.requestLog()) {
    if (line.find(pathPart) != std::string::npos) {
      return line;
    }
  }
  return "";
}

class TransferEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engine.setProgressTarget(mainWindow); }
  UrlRequest request(const ArchiveServer& server, std::string path, int code = kPageImageEvent) {
    UrlRequest r;
    r.url = server.servicePrefix() + std::move(path);
    r.notifyTarget = mainWindow;
    r.notifyCode = code;
    r.chunkSize = 4096;
    r.connectTimeoutMs = 15000;
    return r;
  }
  JobHandle finished(JobHandle handle) {
    const auto event = mainWindow->waitFor(kPageImageEvent, 20s);
    EXPECT_TRUE(event.has_value()) << "no completion event";
    EXPECT_EQ(event ? event->data : 0, handle);
    return handle;
  }

  const std::shared_ptr<RecordingTarget> mainWindow = std::make_shared<RecordingTarget>();
  CurlGlobal curl;
  TransferEngine engine{curl, ArchiveServer::caFile()};
};

TEST_F(TransferEngineTest, SynchronousFetchDeliversThePageAndSendsTheRequestHeaders) {
  ArchiveServer server;
  UrlRequest r = request(server, kApid + "/dist.jpg");
  r.flags = kQueryRequestFlags;  // no cookies, revalidate
  const auto data = engine.GetUrlSync(r);
  ASSERT_TRUE(data.has_value());
  const std::string body(data->begin(), data->end());
  EXPECT_EQ(body.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(body.substr(24, 25), "film 4010472  fram  00017");
  EXPECT_EQ(engine.jobCount(), 0U) << "a synchronous request leaves no job";
  EXPECT_TRUE(mainWindow->values(kPageImageEvent).empty()) << "synchronous requests post nothing";

  const std::string line = logLineFor(server, "/dist.jpg");
  EXPECT_NE(line.find("User-Agent: Mozilla/4.0 (compatible; ST)"), std::string::npos) << line;
  EXPECT_NE(line.find("Cache-Control: no-cache"), std::string::npos) << line;
  EXPECT_EQ(line.find("Pragma:"), std::string::npos) << line;
  EXPECT_EQ(line.find("Cookie:"), std::string::npos) << line;
  EXPECT_EQ(line.find("Authorization:"), std::string::npos) << line;

  // Default flags (-1): "Pragma: no-cache" and no revalidation; a user gives Basic auth.
  UrlRequest withUser = request(server, kApid + "/size");
  withUser.user = "Aladdin";
  withUser.password = "open sesame";
  ASSERT_TRUE(engine.GetUrlSync(withUser).has_value());
  const std::string sizeLine = logLineFor(server, "/size");
  EXPECT_NE(sizeLine.find("Pragma: no-cache"), std::string::npos) << sizeLine;
  EXPECT_EQ(sizeLine.find("Cache-Control:"), std::string::npos) << sizeLine;
  EXPECT_NE(sizeLine.find("Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="), std::string::npos)
      << sizeLine;
}

TEST_F(TransferEngineTest, AsynchronousFetchPostsCompletionAndDrivesProgress) {
  ArchiveServer server({"--page-bytes", "300000"});
  const JobHandle handle = engine.GetUrl(request(server, kApid + "/dist.jpg"));
  ASSERT_NE(handle, 0U);
  finished(handle);
  EXPECT_EQ(engine.IsRunning(handle), 0);
  const auto data = engine.GetData(handle);
  ASSERT_TRUE(data.has_value());
  EXPECT_GE(data->size(), 300000U);
  EXPECT_EQ(engine.GetContentLength(handle), static_cast<std::int64_t>(data->size()));
  EXPECT_EQ(engine.GetBytesReceived(handle), static_cast<std::int64_t>(data->size()));
  EXPECT_EQ(engine.GetError(handle), 0);

  const auto progress = mainWindow->values(kProgressValueEvent);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(*std::max_element(progress.begin(), progress.end()), data->size() >> 15);
  EXPECT_EQ(progress.back(), 0U) << "progress returns to 0 at the end";

  // Batch codes (65540 and above) never touch the main window's progress field.
  const auto saveWindow = std::make_shared<RecordingTarget>();
  UrlRequest batch = request(server, kApid + "/dist.jpg", kBatchSlotEvent1);
  batch.notifyTarget = saveWindow;
  const std::size_t before = mainWindow->values(kProgressValueEvent).size();
  const JobHandle batchJob = engine.GetUrl(batch);
  ASSERT_TRUE(saveWindow->waitFor(kBatchSlotEvent1, 20s).has_value());
  EXPECT_EQ(mainWindow->values(kProgressValueEvent).size(), before);
  engine.Free(batchJob);
  engine.Free(handle);
  EXPECT_EQ(engine.jobCount(), 0U);
}

TEST_F(TransferEngineTest, AWorkerHoldsItsTargetsUntilItsJobIsFreed) {
  ArchiveServer server({"--fault", "latency=300"});
  auto window = std::make_shared<RecordingTarget>();
  const std::weak_ptr<RecordingTarget> watched = window;
  UrlRequest r = request(server, kApid + "/size");
  r.notifyTarget = window;
  const JobHandle handle = engine.GetUrl(r);
  ASSERT_NE(handle, 0U);
  r.notifyTarget.reset();
  window.reset();  // the window goes away while the worker waits for the archive
  ASSERT_FALSE(watched.expired());
  for (int i = 0; i < 4000 && engine.IsRunning(handle) != 0; ++i) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(engine.IsRunning(handle), 0);
  const auto kept = watched.lock();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->values(kPageImageEvent), std::vector<std::uintptr_t>{handle});
  engine.Free(handle);
  EXPECT_EQ(watched.use_count(), 1) << "only this test holds it once the job is freed";
}

TEST_F(TransferEngineTest, AnAdoptedBodyIsAFinishedJob) {
  const std::vector<unsigned char> body = {0xFF, 0xD8, 1, 2, 3};
  const JobHandle handle = engine.AdoptBody(body);
  ASSERT_NE(handle, 0U);
  EXPECT_EQ(engine.IsRunning(handle), 0);
  const auto data = engine.GetData(handle);
  ASSERT_TRUE(data.has_value());
  EXPECT_TRUE(std::equal(data->begin(), data->end(), body.begin(), body.end()));
  EXPECT_EQ(engine.GetContentLength(handle), 5);
  EXPECT_EQ(engine.GetBytesReceived(handle), 5);
  EXPECT_EQ(engine.Abort(handle), 1);
  EXPECT_EQ(engine.GetError(handle), 0);
  const JobHandle empty = engine.AdoptBody({});
  EXPECT_NE(empty, handle);
  EXPECT_FALSE(engine.GetData(empty).has_value()) << "an empty body is no data";
  EXPECT_EQ(engine.jobCount(), 2U);
  engine.Free(handle);
  engine.Free(empty);
  EXPECT_EQ(engine.jobCount(), 0U);
  EXPECT_TRUE(mainWindow->values(kPageImageEvent).empty()) << "nothing is posted";
}

TEST_F(TransferEngineTest, BodyWithoutContentLengthArrivesWhole) {
  ArchiveServer server({"--fault", "nolength=dist.jpg"});
  const auto reference = engine.GetUrlSync(request(server, kApid + "/size"));
  ASSERT_TRUE(reference.has_value());
  const JobHandle handle = engine.GetUrl(request(server, kApid + "/dist.jpg"));
  finished(handle);
  const auto data = engine.GetData(handle);
  ASSERT_TRUE(data.has_value());
  EXPECT_NE(text(*reference).find("<dist size=\"" + std::to_string(data->size()) + "\""),
            std::string::npos);
  EXPECT_EQ(engine.GetContentLength(handle), static_cast<std::int64_t>(data->size()));
  EXPECT_EQ(logLineFor(server, "/dist.jpg").find("Content-Length"), std::string::npos);
  engine.Free(handle);
}

TEST_F(TransferEngineTest, EmptyBodyGivesNoDataButStillNotifies) {
  ArchiveServer server({"--fault", "empty=dist.jpg"});
  const JobHandle handle = engine.GetUrl(request(server, kApid + "/dist.jpg"));
  finished(handle);
  EXPECT_FALSE(engine.GetData(handle).has_value());
  EXPECT_EQ(engine.GetContentLength(handle), 0);
  EXPECT_EQ(engine.GetError(handle), 0);
  engine.Free(handle);
  EXPECT_FALSE(engine.GetUrlSync(request(server, kApid + "/dist.jpg")).has_value());
}

TEST_F(TransferEngineTest, HttpErrorStatusIsDeliveredAsData) {
  ArchiveServer server;
  const auto data = engine.GetUrlSync(request(server, "TH-0-0-0-0-00001/dist.jpg"));
  ASSERT_TRUE(data.has_value());
  EXPECT_NE(text(*data).find("not found"), std::string::npos);
}

TEST_F(TransferEngineTest, AbortStopsTheWorkerPostsNothingAndResetsProgress) {
  ArchiveServer server({"--fault", "oversize=dist.jpg", "--oversize-bytes", "2000000000"});
  const JobHandle handle = engine.GetUrl(request(server, kApid + "/dist.jpg"));
  ASSERT_NE(handle, 0U);
  // Wait until the body is flowing, then abort in the middle of it.
  for (int i = 0; i < 6000 && engine.GetBytesReceived(handle) < 100000; ++i) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(engine.IsRunning(handle), 1);
  EXPECT_EQ(engine.Abort(handle), 1) << "the worker stops by itself";
  EXPECT_EQ(engine.IsRunning(handle), 0);
  EXPECT_EQ(engine.GetError(handle), kJobErrorAborted);
  EXPECT_EQ(engine.GetError(0), kEngineAborted);
  EXPECT_EQ(engine.GetErrorText(0), "User aborted!");
  EXPECT_FALSE(engine.GetData(handle).has_value());
  EXPECT_FALSE(mainWindow->waitFor(kPageImageEvent, 300ms).has_value()) << "no event after abort";
  const auto progress = mainWindow->values(kProgressValueEvent);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 0U);
  EXPECT_EQ(engine.Abort(handle), 1) << "aborting an ended job changes nothing";
  engine.Free(handle);

  // An abort while the server has not answered yet.
  ArchiveServer slow({"--fault", "latency=3000"});
  const JobHandle waiting = engine.GetUrl(request(slow, kApid + "/dist.jpg"));
  // The server logs a request before it waits out its latency.
  for (int i = 0; i < 6000 && logLineFor(slow, "dist.jpg").empty(); ++i) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(logLineFor(slow, "dist.jpg").empty()) << "the request never reached the server";
  EXPECT_EQ(engine.Abort(waiting), 1) << "the worker stops while waiting for the answer";
  engine.Free(waiting);
  EXPECT_FALSE(mainWindow->waitFor(kPageImageEvent, 300ms).has_value());
}

// Esc or ">>" against a silent server: Abort and Free return at once however many jobs they
// end (before, each waited for its worker's next progress callback, up to about a second);
// the workers leave libcurl on their own and post nothing afterwards.
TEST_F(TransferEngineTest, AbortAndFreeOfStalledJobsNeverWaitForTheirWorkers) {
  ArchiveServer server({"--fault", "latency=60000:dist.jpg"});
  engine.setStallTimeout(60);
  std::vector<JobHandle> jobs;
  for (int i = 0; i < 3; ++i) {
    jobs.push_back(engine.GetUrl(request(server, kApid + "/dist.jpg")));
    ASSERT_NE(jobs.back(), 0U);
  }
  const auto arrived = [&server] {
    const auto log = server.requestLog();
    return std::count_if(log.begin(), log.end(), [](const std::string& line) {
      return line.find("dist.jpg") != std::string::npos;
    });
  };
  for (int i = 0; i < 6000 && arrived() < 3; ++i) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(arrived(), 3) << "the requests never reached the server";
  for (const JobHandle job : jobs) {
    ASSERT_EQ(engine.IsRunning(job), 1);
  }

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(engine.Abort(jobs[0]), 1);
  for (const JobHandle job : jobs) {
    engine.Free(job);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  // A generous bound far below one progress interval of libcurl.
  EXPECT_LT(took, 100ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                         << " ms on the user-interface thread";
  EXPECT_EQ(engine.jobCount(), 0U);
  EXPECT_EQ(engine.GetError(0), kEngineAborted);
  EXPECT_FALSE(mainWindow->waitFor(kPageImageEvent, 1500ms).has_value())
      << "an aborted job posts nothing, also when its worker ends later";
  const auto progress = mainWindow->values(kProgressValueEvent);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 0U) << "the reset comes after every progress event";
}

// A synchronous request on a worker thread ends when its stop is requested, like an abort.
TEST_F(TransferEngineTest, ASynchronousRequestEndsOnItsStop) {
  ArchiveServer server({"--fault", "stall=dist.jpg"});
  engine.setStallTimeout(60);
  std::stop_source stop;
  std::atomic<bool> ended{false};
  std::optional<std::vector<unsigned char>> body{std::vector<unsigned char>{1}};
  std::thread worker([&] {
    body = engine.GetUrlSync(request(server, kApid + "/dist.jpg"), stop.get_token());
    ended = true;
  });
  for (int i = 0; i < 6000 && logLineFor(server, "dist.jpg").empty(); ++i) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_FALSE(ended.load()) << "the server is silent";
  stop.request_stop();
  for (int i = 0; i < 6000 && !ended.load(); ++i) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(ended.load()) << "the stop did not end the request";
  worker.join();
  EXPECT_FALSE(body.has_value());
}

TEST_F(TransferEngineTest, FreedAndUnknownHandlesGiveErrorEight) {
  ArchiveServer server;
  const JobHandle handle = engine.GetUrl(request(server, kApid + "/size"));
  finished(handle);
  engine.Free(handle);
  for (const JobHandle stale : {handle, handle + 1000}) {
    EXPECT_FALSE(engine.GetData(stale).has_value());
    EXPECT_EQ(engine.GetError(0), kEngineBadHandle);
    engine.GetUrlSync(request(server, kApid + "/size"));  // clears nothing: error stays
    EXPECT_EQ(engine.IsRunning(stale), 0);
    EXPECT_EQ(engine.GetError(0), kEngineBadHandle);
    EXPECT_EQ(engine.Abort(stale), 1);
    engine.Free(stale);
    EXPECT_EQ(engine.GetErrorText(0), "This was no real GetFile-Handle!");
  }
  // A new job never receives the handle of a freed one.
  const JobHandle next = engine.GetUrl(request(server, kApid + "/size"));
  EXPECT_NE(next, handle);
  finished(next);
  engine.Free(next);
}

TEST_F(TransferEngineTest, FailedConnectStillNotifiesWithoutData) {
  UrlRequest r;
  r.url = "https://localhost:" + std::to_string(testing::closedPort()) + "/das/v2/x/dist.jpg";
  r.notifyTarget = mainWindow;
  r.notifyCode = kPageImageEvent;
  const JobHandle handle = engine.GetUrl(r);
  finished(handle);
  EXPECT_FALSE(engine.GetData(handle).has_value());
  EXPECT_EQ(engine.GetError(0), kEngineConnectFailed);
  EXPECT_EQ(engine.GetError(handle), kJobErrorHttpBase + 7);  // could not connect
  EXPECT_EQ(engine.GetErrorText(0).rfind("Unable to connect to URL;", 0), 0U);
  EXPECT_EQ(engine.GetErrorText(handle).rfind("Win-Error;", 0), 0U);
  EXPECT_GT(engine.GetErrorText(handle).size(), std::string("Win-Error;").size());
  engine.Free(handle);
}

TEST_F(TransferEngineTest, ConnectTimeoutIsHonoured) {
  // A socket that listens but never speaks: TCP connects, the TLS handshake never ends.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(fd, 4), 0);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  UrlRequest r;
  r.url = "https://localhost:" + std::to_string(ntohs(address.sin_port)) + "/";
  r.notifyTarget = mainWindow;
  r.notifyCode = kPageImageEvent;
  r.connectTimeoutMs = 300;
  const JobHandle handle = engine.GetUrl(r);
  // The library's own default would wait minutes; the event must come long before that.
  const auto event = mainWindow->waitFor(kPageImageEvent, 10s);
  close(fd);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(engine.GetError(handle), kJobErrorHttpBase + 28);  // timed out
  EXPECT_EQ(engine.GetError(0), kEngineConnectFailed);
  engine.Free(handle);
}

TEST_F(TransferEngineTest, OversizedTruncatedAndDroppedBodiesFail) {
  ArchiveServer server({"--fault", "oversize=00017", "--oversize-bytes", "3000000", "--fault",
                        "truncate=00018", "--fault", "drop=00019"});
  engine.setBodyLimit(1000000);
  const JobHandle big = engine.GetUrl(request(server, kApid + "/dist.jpg"));
  finished(big);
  EXPECT_FALSE(engine.GetData(big).has_value());
  EXPECT_EQ(engine.GetError(big), kJobErrorNoMemory);
  EXPECT_EQ(engine.GetErrorText(0), "Not enough Memory");
  engine.Free(big);

  for (const char* page : {"00018", "00019"}) {
    const auto data = engine.GetUrlSync(
        request(server, "TH-1951-58455-2341-36-" + std::string(page) + "/dist.jpg"));
    EXPECT_FALSE(data.has_value()) << page;
    EXPECT_EQ(engine.GetError(0), kEngineReadFailed) << page;
    EXPECT_EQ(engine.GetErrorText(0).rfind("Unable to open File on Server;", 0), 0U);
  }
}

// The engine holds the library's set-up: the object that made it may go first, and a worker
// still running keeps it until its transfer is done.
TEST(CurlGlobalTest, TheEngineKeepsTheSetUpAfterItsMakerIsGone) {
  ArchiveServer server({"--fault", "latency=300"});
  auto curl = std::make_unique<CurlGlobal>();
  ASSERT_TRUE(curl->ok());
  TransferEngine engine(*curl, ArchiveServer::caFile());
  const auto target = std::make_shared<RecordingTarget>();
  UrlRequest r;
  r.url = server.servicePrefix() + kApid + "/dist.jpg";
  r.notifyTarget = target;
  r.notifyCode = kPageImageEvent;
  const JobHandle handle = engine.GetUrl(r);
  ASSERT_NE(handle, JobHandle{0});
  curl.reset();  // while the worker waits for the answer
  ASSERT_TRUE(target->waitFor(kPageImageEvent, 20s).has_value());
  const auto data = engine.GetData(handle);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->size() > 2 ? (*data)[0] : 0, 0xFF);
  engine.Free(handle);
  EXPECT_TRUE(engine.GetUrlSync(r).has_value()) << "a later request still finds the library set up";
}

std::size_t countLines(const ArchiveServer& server, std::string_view part) {
  const auto log = server.requestLog();
  return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const auto& line) {
    return line.find(part) != std::string::npos;
  }));
}

// The server lets one request a second through and answers the others 429 "Retry-After: 1".
TEST_F(TransferEngineTest, ARateLimitedAnswerKeepsItsStatusAndHeaderOrIsWaitedOut) {
  ArchiveServer server({"--fault", "ratelimit=1"});
  constexpr int kJobs = 4;
  // Taken as they come: at least one of four requests at once is turned away.
  std::vector<JobHandle> handles;
  for (int i = 0; i < kJobs; ++i) {
    UrlRequest r = request(server, kApid + "/dist.jpg");
    r.politeWaits = 0;
    handles.push_back(engine.GetUrl(r));
  }
  int limited = 0;
  for (int i = 0; i < kJobs; ++i) {
    const auto event = mainWindow->waitFor(kPageImageEvent, 20s);
    ASSERT_TRUE(event.has_value());
    const auto handle = static_cast<JobHandle>(event->data);
    if (engine.GetHttpStatus(handle) == 429) {
      ++limited;
      EXPECT_EQ(engine.GetRetryAfter(handle), "1");
    } else {
      EXPECT_EQ(engine.GetHttpStatus(handle), 200);
      EXPECT_EQ(engine.GetRetryAfter(handle), "");
    }
    engine.Free(handle);
  }
  EXPECT_GE(limited, 1);
  EXPECT_EQ(engine.GetRetryAfter(handles[0]), "") << "a freed job has no header";

  // Waited out (the default): every request ends with the page, asynchronous or not, and the
  // server saw each page request once more for every 429 it gave.
  const std::size_t before = server.requestLog().size();
  handles.clear();
  for (int i = 0; i < kJobs; ++i) {
    handles.push_back(engine.GetUrl(request(server, kApid + "/dist.jpg")));
  }
  const auto synchronous = engine.GetUrlSync(request(server, kApid + "/dist.jpg"));
  ASSERT_TRUE(synchronous.has_value());
  EXPECT_EQ((*synchronous)[0], 0xFF);
  for (int i = 0; i < kJobs; ++i) {
    const auto event = mainWindow->waitFor(kPageImageEvent, 30s);
    ASSERT_TRUE(event.has_value());
    const auto handle = static_cast<JobHandle>(event->data);
    EXPECT_EQ(engine.GetHttpStatus(handle), 200);
    ASSERT_TRUE(engine.GetData(handle).has_value());
    EXPECT_EQ(text(*engine.GetData(handle)), text(*synchronous));
    engine.Free(handle);
  }
  const auto log = server.requestLog();
  const std::size_t turnedAway = countLines(server, "=> 429") - static_cast<std::size_t>(limited);
  EXPECT_GE(turnedAway, 1U) << "five requests at once, one a second";
  EXPECT_EQ(log.size() - before, kJobs + 1 + turnedAway);
}

// One request a second: a size query takes the second's turn, and the page request right
// after it is turned away and pauses, unless a slow machine let the second pass in between;
// then the pair is tried again.
TEST_F(TransferEngineTest, AStopEndsAPauseAtOnceAndAnAbortedPausePostsNothing) {
  ArchiveServer server({"--fault", "ratelimit=1"});
  UrlRequest first = request(server, kApid + "/size", kSizeStepEvent);
  first.politeWaits = 0;
  const auto pausedAfter = [&](std::size_t limitedBefore, const auto& finished) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end && !finished()) {
      if (countLines(server, "=> 429") > limitedBefore) {
        return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  };

  bool stoppedInPause = false;
  for (int attempt = 0; attempt < 5 && !stoppedInPause; ++attempt) {
    std::stop_source stop;
    std::atomic<bool> returned{false};
    std::optional<std::vector<unsigned char>> answer;
    std::size_t limitedBefore = 0;
    std::atomic<bool> firstDone{false};
    std::thread caller([&] {
      engine.GetUrlSync(first);
      limitedBefore = countLines(server, "=> 429");
      firstDone = true;
      answer = engine.GetUrlSync(request(server, kApid + "/dist.jpg"), stop.get_token());
      returned = true;
    });
    while (!firstDone) {
      std::this_thread::sleep_for(1ms);
    }
    stoppedInPause = pausedAfter(limitedBefore, [&] { return returned.load(); });
    stop.request_stop();
    caller.join();
    if (stoppedInPause) {
      EXPECT_FALSE(answer.has_value()) << "a stopped pause gives nothing";
    }
  }
  ASSERT_TRUE(stoppedInPause);

  // The same with an asynchronous job: Abort ends it and nothing is posted.
  bool abortedInPause = false;
  for (int attempt = 0; attempt < 5 && !abortedInPause; ++attempt) {
    engine.GetUrlSync(first);
    const std::size_t limitedBefore = countLines(server, "=> 429");
    const JobHandle handle = engine.GetUrl(request(server, kApid + "/dist.jpg"));
    abortedInPause = pausedAfter(limitedBefore, [&] { return engine.GetHttpStatus(handle) != 0; });
    if (abortedInPause) {
      engine.Abort(handle);
      EXPECT_EQ(engine.IsRunning(handle), 0);
      EXPECT_FALSE(mainWindow->waitFor(kPageImageEvent, 1500ms).has_value());
    } else {
      mainWindow->waitFor(kPageImageEvent, 20s);  // the page came: the pair again
    }
    engine.Free(handle);
  }
  EXPECT_TRUE(abortedInPause);
}

TEST_F(TransferEngineTest, TheRequestIntervalKeepsEveryStartApartAcrossJobs) {
  ArchiveServer server;
  engine.setRequestInterval(150ms);
  constexpr int kJobs = 5;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kJobs; ++i) {
    ASSERT_NE(engine.GetUrl(request(server, kApid + "/size")), JobHandle{0});
  }
  for (int i = 0; i < kJobs; ++i) {
    const auto event = mainWindow->waitFor(kPageImageEvent, 20s);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(engine.GetHttpStatus(event->data), 200);
    engine.Free(event->data);
  }
  // Five starts at least 150 ms apart span at least 600 ms, however fast the server answers.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 600ms);
  engine.setRequestInterval(0ms);
  EXPECT_TRUE(engine.GetUrlSync(request(server, kApid + "/size")).has_value());
}

}  // namespace
}  // namespace korvalis
