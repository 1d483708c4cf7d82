#include "engine/render/Frustum.h"

#include <cmath>

namespace engine {

Frustum Frustum::FromViewProjection(const Mat4& m) {
    // A point is inside when -w <= x, y, z <= w in clip space: each plane is row 3 plus or
    // minus row 0, 1 or 2 of the matrix.
    Frustum f;
    int i = 0;
    for (int row = 0; row < 3; ++row)
        for (float sign : {1.0f, -1.0f}) {
            Vec3 n{m(3, 0) + sign * m(row, 0), m(3, 1) + sign * m(row, 1),
                   m(3, 2) + sign * m(row, 2)};
            float d = m(3, 3) + sign * m(row, 3);
            float len = n.Length();
            if (len > 0) {
                n = n / len;
                d /= len;
            }
            f.planes[i++] = {n, d};
        }
    return f;
}

}  // namespace engine
