// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the window's controls follow its size. At the control table's size every control stands
// where the table puts it; what the window has beyond that is shared out: the file list and the
// description take the most, the folder list, the path and name boxes and the frames grow with
// them, the buttons keep their size and move along the right edge. Shares are fractions of the
// extra width and height, for a control's left edge, width, top edge and height, all measured
// in the window (a control in a frame moves with the frame). Pure; no Qt.

#include <string_view>

namespace pennarow {

struct Growth {
    double left = 0;
    double width = 0;
    double top = 0;
    double height = 0;
};

// Controls not named in the layout (and unknown names) keep their place and size.
Growth GrowthOf(std::string_view name);

struct PixelRect {
    int left, top, width, height;
    bool operator==(const PixelRect&) const = default;
};

// A control's rectangle within its container when the window is `extraWidth` and
// `extraHeight` pixels larger than the control table: `base` is where the table puts it,
// `container` the growth of its container (none for the window itself).
PixelRect Grown(PixelRect base, const Growth& own, const Growth& container, int extraWidth,
                int extraHeight);

} // namespace pennarow
