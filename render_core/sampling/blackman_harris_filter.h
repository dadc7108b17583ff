#pragma once

// The four-term Blackman-Harris window as a separable pixel filter. Its radius is the full
// side w of the square support centred on the pixel centre (not half of it).

#include "vorta_ns.h"

#include "base/filter.h"
#include "plexo/unknown.h"

namespace VORTA_NS {

// The 1-D window over u in [-1, 1] (0 outside): with t = (u + 1)/2,
// 0.35875 − 0.48829·cos 2πt + 0.14128·cos 4πt − 0.01168·cos 6πt; 1 at u = 0.
float blackman_harris(float u);

class blackman_harris_filter_t : public filter_t {
public:
    static void create(plexo::iptr<i_filter_t>& out, float radius);

    // f(2·p.x/w)·f(2·p.y/w), p the offset from the pixel centre in pixels.
    float evaluate(const math::vec2f& p) override;

private:
    explicit blackman_harris_filter_t(float radius);

    float m_inv_radius;
};

} // namespace VORTA_NS
