#pragma once
// The look every form shares: the scale of the screen, fonts, colours, the
// gradient panels painted into one background picture, the glyphs of the
// OK-kind and close-kind buttons, and the program's icon.

#include <windows.h>

#include <vector>

#include "app/screen_fit.h"

namespace tvi::win {

// The screen's dots per inch, as the system gives them.
int screenDpi();
// The dots per inch the layouts are drawn at (app/screen_fit.h): the
// screen's unless set, once, before the first window.
void setLayoutDpi(int dpi);
// Layouts are given in pixels at 96 dots per inch; on a screen set larger
// they grow with it, so text and places keep their proportions.
int px(int pixels);
// Back from the screen's pixels to pixels at 96 dpi.
int unscale(int pixels);

// The work area of the screen `window` is on (the primary one for none).
ScreenRect workArea(HWND window);

// Fonts, created once and kept for the life of the program.
HFONT formFont();      // MS Sans Serif, 8 point (height -11 at 96 dpi)
HFONT boldFormFont();
HFONT arialFont(int pixelHeight);  // Arial bold, height in pixels at 96 dpi
HFONT messageFont();   // the system's font for message boxes

namespace colour {
inline constexpr COLORREF red = RGB(0xFF, 0x00, 0x00);
inline constexpr COLORREF maroon = RGB(0x80, 0x00, 0x00);
inline constexpr COLORREF blue = RGB(0x00, 0x00, 0xFF);
inline constexpr COLORREF black = RGB(0x00, 0x00, 0x00);
inline constexpr COLORREF white = RGB(0xFF, 0xFF, 0xFF);
inline constexpr COLORREF yellow = RGB(0xFF, 0xFF, 0x00);
inline constexpr COLORREF skyBlue = RGB(0xA6, 0xCA, 0xF0);
inline constexpr COLORREF directionTop = RGB(0xF9, 0xD3, 0x7D);
inline constexpr COLORREF directionBottom = RGB(0xFF, 0xEE, 0xDD);
inline constexpr COLORREF stripTop = RGB(0xC2, 0xCD, 0xFE);
inline constexpr COLORREF stripMiddle = RGB(0xCF, 0xF2, 0xFE);
inline constexpr COLORREF stripBottom = RGB(0xCC, 0xD8, 0xE6);
}  // namespace colour

// A gradient panel: a rectangle of the client area (pixels at 96 dpi)
// painted top to bottom from `top` through `middle` to `bottom`.
struct Panel {
  RECT place;
  COLORREF top, middle, bottom;
};

// The client area's background: the panels painted in order, later ones
// over earlier ones. Labels marked transparent show it through their
// brush, aligned to their place.
class Background {
 public:
  Background() = default;
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  void paint(int width, int height, const std::vector<Panel>& panels);
  void draw(HDC dc, const RECT& area) const;
  // The brush a transparent control of `control` erases with.
  HBRUSH brushFor(HDC dc, HWND control) const;

 private:
  HBITMAP bitmap_ = nullptr;
  HBRUSH brush_ = nullptr;
  int width_ = 0, height_ = 0;
};

// The program's own icon (resource 1), at a caption's size or at the
// size the task switcher shows; kept for the program's life.
HICON programIcon(bool small);

enum class Glyph { Ok, Close };
// 16 x 16 icons drawn from our own pixel maps; kept for the program's life.
HICON glyphIcon(Glyph glyph);

}  // namespace tvi::win
