#pragma once
#include <cstdint>

namespace brastelon {

// The double-click time when the system names none: the usual desktop default.
constexpr uint32_t kDefaultDoubleClickMs = 500;
// How far, in picture pixels across and down, a second press may lie from
// the first one and still make a double click.
constexpr double kDoubleClickReach = 2;

// The double-click time in milliseconds that a setting's text names (SDL's
// double-click hint): its decimal number, or the default when there is none
// or the text is not a number.
uint32_t DoubleClickMs(const char* setting);

// Which presses and releases of the mouse buttons make clicks on the
// picture. A click is a release of the left button whose press came on the
// picture, the release being on the picture too. The second press of a
// double click (a left press within the double-click time of the previous
// one and within kDoubleClickReach of it) makes no click: it is the double
// click, and the press after it starts afresh, so a third quick press is a
// click again. A press of another button between two left presses parts
// them. Presses and releases are those the game's window receives; one that
// it does not (pressed over another window) makes no click.
class ClickRule {
 public:
  enum Button { Left, Other };

  // x and y: where the press lies in the picture, in picture pixels;
  // onPicture: on the picture and not beside it.
  void Press(Button button, uint32_t timeMs, double x, double y, bool onPicture);
  // Whether the release makes a click.
  bool Release(Button button, bool onPicture);
  // A press or release that came on another window: nothing pending is kept.
  void Forget();

  uint32_t DoubleClickMs = kDefaultDoubleClickMs;

 private:
  struct Pending {
    uint32_t TimeMs;
    double X, Y;
  };
  bool hasFirst_ = false;  // the previous left press, still able to begin a double click
  Pending first_{};
  bool armed_ = false;  // the left button went down on the picture, and not for a double click
};

}  // namespace brastelon
