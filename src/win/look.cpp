/*
 * Scaling, fonts, the background picture and the icons the forms draw with. px() scales 96-dpi
 * layout numbers by the layout dpi when set and by the screen's otherwise, and unscale() goes
 * back; fonts and icons are made on first request and kept in function statics.
 * Background::paint() renders the face colour and the gradient panels into one top-down 32-bit DIB
 * with a pattern brush over it; draw() copies parts of that picture, and brushFor() aligns the
 * brush under a child control.
 */
#include "win/look.h"

#include <array>
#include <cstdint>

namespace tvi::win {

namespace {

// Zero means unset; px() then uses the screen's dpi.
int g_layoutDpi = 0;

HFONT makeFont(const wchar_t* face, int height, bool bold) {
  LOGFONTW lf{};
  // A negative height asks for that character height rather than cell height.
  lf.lfHeight = -px(height);
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

COLORREF blend(COLORREF a, COLORREF b, double t) {
  // Per channel, rounded: a=0, b=255, t=0.5 gives 0 + 127.5 + 0.5, so 128.
  const auto mix = [t](int x, int y) { return static_cast<int>(x + (y - x) * t + 0.5); };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

// The glyphs, one character a pixel: '.' is clear.
constexpr std::array<const char*, 16> kTick = {
    "................", "................", ".............gg.", "............gGg.",
    "...........gGGg.", "..g.......gGGg..", ".gGg.....gGGg...", "gGGGg...gGGg....",
    ".gGGGg.gGGg.....", "..gGGGgGGg......", "...gGGGGg.......", "....gGGg........",
    ".....gg.........", "................", "................", "................"};
constexpr std::array<const char*, 16> kDoor = {
    "................", "...KKKKKKKKKK...", "...KOOKDDDDDK...", "...KOOOOKDDDK...",
    "...KOOOOOOKDK...", "...KOOOOOOKDK...", "...KOOOOOOKDK...", "...KOOOOOOKDK...",
    "...KOOOOYOKDK...", "...KOOOOOOKDK...", "...KOOOOOOKDK...", "...KOOOOOOKDK...",
    "...KOOOOOOKDK...", "...KOOOOOOKDK...", "...KKKOOOOKKK...", "......KKKKK....."};

// Values are ARGB to match iconFrom's masks; any character without a case, '.' included, is fully
// clear.
std::uint32_t pixelColour(char c) {
  switch (c) {
    case 'g': return 0xFF004000;  // outline of the tick
    case 'G': return 0xFF00A000;
    case 'K': return 0xFF303030;
    case 'D': return 0xFF101010;
    case 'O': return 0xFFB87830;
    case 'Y': return 0xFFFFE040;
    default: return 0x00000000;
  }
}

HICON iconFrom(const std::array<const char*, 16>& rows) {
  const int size = 16;
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = size;
  // Negative height makes the DIB top-down, so rows[0] is the top row.
  header.bV5Height = -size;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                    nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (colour == nullptr) return nullptr;
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) pixels[y * size + x] = pixelColour(rows[y][x]);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON icon = CreateIconIndirect(&info);
  // The icon keeps its own copies of the bitmaps, so both are deleted here.
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

}  // namespace

int screenDpi() {
  static const int dpi = [] {
    HDC screen = GetDC(nullptr);
    const int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    // 96 when there is no screen DC or the value is not positive.
    return value > 0 ? value : 96;
  }();
  return dpi;
}

void setLayoutDpi(int dpi) { g_layoutDpi = dpi; }

// MulDiv rounds: at 144 dpi px(12) is 18 and px(7) is 11.
int px(int pixels) { return MulDiv(pixels, g_layoutDpi > 0 ? g_layoutDpi : screenDpi(), 96); }

// Divides by the current scale px(96): at 144 dpi unscale(1080) is 720.
int unscale(int pixels) { return MulDiv(pixels, 96, px(96)); }

HFONT formFont() {
  static HFONT font = makeFont(L"MS Sans Serif", 11, false);
  return font;
}

HFONT boldFormFont() {
  static HFONT font = makeFont(L"MS Sans Serif", 11, true);
  return font;
}

HFONT arialFont(int pixelHeight) {
  static HFONT fonts[64] = {};
  // Heights 1 to 63 get one cached font each; any other height makes a new font on every call,
  // kept nowhere.
  if (pixelHeight <= 0 || pixelHeight >= 64) return makeFont(L"Arial", pixelHeight, true);
  if (fonts[pixelHeight] == nullptr) fonts[pixelHeight] = makeFont(L"Arial", pixelHeight, true);
  return fonts[pixelHeight];
}

HFONT messageFont() {
  static HFONT font = [] {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
      return CreateFontIndirectW(&metrics.lfMessageFont);
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }();
  return font;
}

Background::~Background() {
  if (brush_) DeleteObject(brush_);
  if (bitmap_) DeleteObject(bitmap_);
}

void Background::paint(int width, int height, const std::vector<Panel>& panels) {
  // Frees the previous picture and brush, so paint() may run again when the size changes.
  if (brush_) DeleteObject(brush_);
  if (bitmap_) DeleteObject(bitmap_);
  brush_ = nullptr;
  bitmap_ = nullptr;
  width_ = px(width);
  height_ = px(height);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width_;
  info.bmiHeader.biHeight = -height_;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // On failure bitmap and brush stay null: draw() does nothing and brushFor() returns null.
  if (bitmap_ == nullptr) return;
  auto* pixels = static_cast<std::uint32_t*>(bits);
  const std::uint32_t face = [] {
    const COLORREF c = GetSysColor(COLOR_BTNFACE);
    // COLORREF is 0x00BBGGRR and the DIB wants 0x00RRGGBB, so red and blue swap places.
    return static_cast<std::uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
  }();
  for (int i = 0; i < width_ * height_; ++i) pixels[i] = face;

  for (const Panel& panel : panels) {
    const int left = px(panel.place.left), top = px(panel.place.top);
    // Panels are clipped to the picture, but t still runs over each panel's full rows, so clipping
    // cuts colours off rather than squeezing them.
    const int right = std::min(width_, px(panel.place.right)), bottom = std::min(height_, px(panel.place.bottom));
    const int rows = bottom - top;
    for (int y = std::max(0, top); y < bottom; ++y) {
      const double t = rows > 1 ? static_cast<double>(y - top) / (rows - 1) : 0.0;
      // The first half blends top to middle, the second middle to bottom: in a 101-row panel row
      // 50 gets t = 0.5, the middle colour; a one-row panel is all top.
      const COLORREF c = t < 0.5 ? blend(panel.top, panel.middle, t * 2) : blend(panel.middle, panel.bottom, t * 2 - 1);
      const std::uint32_t value = static_cast<std::uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
      for (int x = std::max(0, left); x < right; ++x) pixels[y * width_ + x] = value;
    }
  }
  brush_ = CreatePatternBrush(bitmap_);
}

void Background::draw(HDC dc, const RECT& area) const {
  if (bitmap_ == nullptr) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap_);
  // Source and destination share coordinates, so `area` is in the painted window's client
  // coordinates.
  BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory, area.left, area.top,
         SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

HBRUSH Background::brushFor(HDC dc, HWND control) const {
  RECT r;
  GetWindowRect(control, &r);
  // Setting the brush origin to minus the control's place in its parent shifts the pattern so the
  // control's erased pixels match the background behind it.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  SetBrushOrgEx(dc, -r.left, -r.top, nullptr);
  return brush_;
}

ScreenRect workArea(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // MONITOR_DEFAULTTOPRIMARY gives the primary screen for a null window or one on no screen.
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info);
  return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

HICON programIcon(bool small) {
  const auto load = [](int width, int height) {
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
  };
  // Both sizes load on the first call, from the executable's icon resource 1.
  static HICON smallIcon = load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  static HICON bigIcon = load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  return small ? smallIcon : bigIcon;
}

HICON glyphIcon(Glyph glyph) {
  static HICON ok = iconFrom(kTick);
  static HICON close = iconFrom(kDoor);
  // Any value other than Ok gets the close glyph.
  return glyph == Glyph::Ok ? ok : close;
}

}  // namespace tvi::win
