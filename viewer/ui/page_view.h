// The page view: a scrolling area holding the page canvas. Keeps the full page image and the
// display image derived from it, fits, zooms, rotates, crops and drags the page, and opens
// page images saved earlier. Turning a large page and making its smooth display copy run on
// background threads: the view shows a quick copy meanwhile, and whatever hands the page on
// (saving, printing, post-processing, the clipboard) first settles it, taking the finished
// result, so nothing ever sees a half-made page.
#pragma once

#include <QImage>
#include <QScrollArea>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "archive/page_answer.h"
#include "platform/image.h"
#include "viewer/page_geometry.h"
#include "viewer/page_source.h"
#include "viewer/ui/image_worker.h"

namespace korvalis {

struct ViewState;
class MainView;
class Platform;
class PageCanvas;

class PageView : public QScrollArea {
  Q_OBJECT

 public:
  /// The tool-bar states the display depends on, read at each ShowPageImage.
  struct ToolState {
    bool originalSize = false;
    bool cropChecked = false;
  };

  PageView(ViewState& state, MainView& view, QWidget* parent = nullptr);
  ~PageView() override;

  /// Where the window's measures come from (free area beside the tree, between the bars).
  void setMetricsSource(std::function<WindowMetrics()> metrics);
  void setToolStateSource(std::function<ToolState()> tools);
  /// Whether a page request is in flight; rotating and cropping wait for it to end.
  void setRequestSource(std::function<bool()> requestInFlight);

  bool hasPageImage() const { return page_ && !page_->isNull(); }
  /// The page image, with every turn asked for done; valid until the next page, turn or edit.
  /// Whatever must outlive an event loop takes pageSnapshot() instead.
  const Image& pageImage();
  /// The page image on screen now, without waiting for a turn under way.
  const Image& shownPageImage() const { return page_ ? *page_ : noImage(); }
  /// Replaces the page image by another page (pasted or made by a command).
  void setPageImage(Image image);
  /// Replaces the page image by an edited version of the same page (post-processing): the
  /// kept download bytes and the page's number stay; call showPageImage() afterwards.
  void replaceEditedPage(SharedImage image);
  /// The page image (turns done), shared: it stays as it is whatever the view shows later.
  SharedImage pageSnapshot();
  /// Counts the pages the view was given (downloaded, opened, pasted); turning or editing a
  /// page keeps its number. Lets a window that works on a snapshot tell whether the view still
  /// shows that page.
  std::uint64_t pageNumber() const { return pageNumber_; }
  /// The display image (the cut-out in crop view), finished.
  const Image& displayImage();
  /// The display image on screen now: the quick copy while the smooth one is being made.
  const Image& shownDisplayImage() const { return display_ ? *display_ : noImage(); }
  SharedImage displaySnapshot();
  /// The image that saving and printing use.
  const Image& viewImage();
  /// The image that saving and printing use, shared.
  SharedImage viewSnapshot();
  /// Everything "Seite speichern" and the PDF export need, owned by the returned value.
  PageSource pageSource(bool zoomOrCrop);
  /// A turn or the smooth display copy is still being made in the background.
  bool busy() const { return turner_.busy() || scaler_.busy(); }

  /// Recomputes the display image for the free area, zoom and tool state and shows it.
  void showPageImage();
  /// Decodes received page bytes; a page becomes the page image and the bytes are kept
  /// byte for byte in `pageBytes` (Shown). Bytes that are no image change nothing (Ignored).
  PageAnswer acceptPageBytes(std::span<const std::uint8_t> bytes);
  /// Turns the page by +90 (counter-clockwise) or -90 (clockwise) degrees; drives the
  /// progress field. Does nothing without a page or while a request is in flight. A large
  /// page turns in the background; a turn asked for meanwhile follows it.
  bool rotatePage(int angle);
  /// Shows the cut-out `selection` (display pixels) of the page at full resolution.
  bool showCutOut(const PixelRect& selection);
  /// "Seite zeigen": asks for a file (of the types in `filter`) and shows it; returns true
  /// when a page was opened.
  bool openDocument(Platform& platform, std::string_view filter);
  /// Ends the crop view: the display shows the (fitted) page again.
  void endCutOut();

  void setHandCursor(bool hand);

 signals:
  /// A crop selection began (left button on the page outside zoom and crop view): the window
  /// shows "Ausschnitt" pressed and disabled.
  void cropStarted();
  /// The selection ended; `accepted` when the cut-out is now shown (crop view).
  void cropFinished(bool accepted);
  /// A page was opened from a file (zoom toggles go back to released).
  void pageOpened();
  /// The pop-up menu was asked for over the page (right click or the menu key).
  void pageMenuRequested(QPoint globalPos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  /// Shows display_ in the canvas. With `keepCentre` the point of the page at the centre of
  /// the view stays there (a zoom step or a refit of the same page); otherwise the view
  /// starts at the page's top-left corner.
  void showDisplay(bool keepCentre = false);

  bool requestInFlight() const { return requestInFlight_ && requestInFlight_(); }
  /// Takes `image` as a new page (not an edit of the shown one).
  void takeNewPage(Image image);
  static const Image& noImage();
  /// Shows `display` as the display image, dropping a smooth copy under way.
  void setDisplay(SharedImage display);
  /// Finishes here and now what runs in the background: the turns asked for, the smooth copy.
  void settle();
  void settleTurns();
  void settleDisplay();
  /// Starts the background turn by `angle` of the shown page.
  void startTurn(int angle);
  /// A background turn ended: shows the turned page, then starts a turn asked for meanwhile.
  void finishTurn(Image turned);
  /// The turned page replaces the shown one.
  void showTurnedPage(Image turned);

  ViewState& state_;
  MainView& view_;
  PageCanvas* canvas_ = nullptr;
  SharedImage page_;
  SharedImage display_;
  std::uint64_t pageNumber_ = 0;
  std::function<WindowMetrics()> metrics_;
  std::function<ToolState()> tools_;
  std::function<bool()> requestInFlight_;
  QPoint dragLast_;
  bool cropping_ = false;
  QPoint cropStart_;
  std::string lastDirectory_;
  /// Turns asked for while one runs in the background, in degrees.
  int queuedTurn_ = 0;
  /// The turn under way: its angle and the page it turns.
  int turnAngle_ = 0;
  SharedImage turnSource_;
  /// Set when page_ is replaced; the next showPageImage() starts that page at its top-left
  /// corner instead of keeping the centre of the view.
  bool newPage_ = true;
  // Last: their threads end before the members their jobs' results reach.
  ImageWorker turner_;
  ImageWorker scaler_;
};

}  // namespace korvalis
