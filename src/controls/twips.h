#pragma once

namespace kalvo {

/// Window layout lengths are designed in twips (1/1440 inch): 15 twips are one pixel at 96 dpi.
/// Every conversion between design lengths and pixels goes through these functions.
constexpr double TwipsPerInch = 1440.0;

/// Pixels for a length in twips at `dpi` logical dots per inch, rounded to the nearest pixel
/// (halves to the even neighbour).
int twipsToPixels(double twips, double dpi);
/// The same at the primary screen's logical DPI (96 when there is no screen).
int twipsToPixels(double twips);

/// Twips for a length in pixels at `dpi`.
double pixelsToTwips(double pixels, double dpi);
/// The same at the primary screen's logical DPI.
double pixelsToTwips(double pixels);

/// Logical DPI of the primary screen, 96 when there is none.
double screenDpi();

}  // namespace kalvo
