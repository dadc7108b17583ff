/*
 * Converts between linear RGB and hue/saturation/value using the six-sector hexcone model; the
 * colour editors go through it for every hue or saturation change.
 */
#include "app/core/edit/hsv.h"

#include <algorithm>
#include <cmath>

namespace app {

hsv_t rgb_to_hsv(const colour3& c)
{
    const double r = c[0], g = c[1], b = c[2];
    hsv_t out;
    out.v = std::max({r, g, b});
    const double d = out.v - std::min({r, g, b});
    if (!(d > 0))
        return out;
    out.s = d / out.v;
    double h;
    if (r >= out.v)
        h = (g - b) / d;
    else if (g >= out.v)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    // For example, (1, 0.5, 0) has v = 1 and d = 1, so h = 0.5 and the hue is 30°.
    out.h = 60 * h;
    if (out.h < 0)
        out.h += 360;
    return out;
}

colour3 hsv_to_rgb(double hue, double s, double v)
{
    if (std::isnan(hue) || s <= 0)
        return colour3(float(v), float(v), float(v));
    const double h = (hue >= 360 ? 0 : hue) / 60;
    // The sector index runs 0 to 5 for hues in [0, 360): hue 90 gives h = 1.5, i = 1, f = 0.5,
    // which at full saturation and value is (0.5, 1, 0).
    const int i = int(h);
    const double f = h - i;
    const double p = (1 - s) * v, q = (1 - s * f) * v, t = (1 - s * (1 - f)) * v;
    auto rgb = [](double r, double g, double b) { return colour3(float(r), float(g), float(b)); };
    switch (i) {
    case 0: return rgb(v, t, p);
    case 1: return rgb(q, v, p);
    case 2: return rgb(p, v, t);
    case 3: return rgb(p, q, v);
    case 4: return rgb(t, p, v);
    default: return rgb(v, p, q);
    }
}

colour3 hsv_to_rgb(const hsv_t& hsv) { return hsv_to_rgb(hsv.h, hsv.s, hsv.v); }

double nudge_zero(double x) { return x == 0 ? 1e-6 : x; }

} // namespace app
