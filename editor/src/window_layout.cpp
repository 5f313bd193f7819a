// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_layout.h"

#include <array>
#include <cmath>
#include <utility>

namespace pennarow {

namespace {

// The buttons move with the right edge; the top lists take half the extra height and the
// frames below them the other half; of the extra width the file list takes 0.6, the folder
// list 0.4; the Track Info boxes 0.6, Track Data 0.4 (its boxes keep their size); Misc Items
// takes it all, 0.3 for Event and 0.7 for Author, and the description all of it.
constexpr std::array kGrowth{
    std::pair{"File1", Growth{0, 0.6, 0, 0.5}},
    std::pair{"Dir1", Growth{0.6, 0.4, 0, 0.5}},
    std::pair{"Drive1", Growth{0.6, 0.4, 0.5, 0}},
    std::pair{"cmdExit", Growth{1, 0, 0, 0}},
    std::pair{"cmdSave", Growth{1, 0, 0, 0}},
    std::pair{"cmdAbout", Growth{1, 0, 0, 0}},
    std::pair{"cmdHelp", Growth{1, 0, 0, 0}},
    std::pair{"frameInfo", Growth{0, 0.6, 0.5, 0}},
    std::pair{"lblLabel_0", Growth{0, 0, 0.5, 0}},
    std::pair{"txtPath", Growth{0, 0.6, 0.5, 0}},
    std::pair{"lblLabel_1", Growth{0, 0, 0.5, 0}},
    std::pair{"txtName", Growth{0, 0.6, 0.5, 0}},
    std::pair{"lblLabel_2", Growth{0, 0, 0.5, 0}},
    std::pair{"txtCountry", Growth{0, 0.6, 0.5, 0}},
    std::pair{"frameData", Growth{0.6, 0.4, 0.5, 0}},
    std::pair{"lblLabel_4", Growth{0.6, 0, 0.5, 0}},
    std::pair{"txtLaps", Growth{0.6, 0, 0.5, 0}},
    std::pair{"lblLabel_5", Growth{0.6, 0, 0.5, 0}},
    std::pair{"txtLength", Growth{0.6, 0, 0.5, 0}},
    std::pair{"lblLabel_6", Growth{0.6, 0, 0.5, 0}},
    std::pair{"txtWare", Growth{0.6, 0, 0.5, 0}},
    std::pair{"frmaeTime", Growth{0, 0, 0.5, 0}},
    std::pair{"Label2_0", Growth{0, 0, 0.5, 0}},
    std::pair{"txtQLap", Growth{0, 0, 0.5, 0}},
    std::pair{"Label3", Growth{0, 0, 0.5, 0}},
    std::pair{"txtRLap", Growth{0, 0, 0.5, 0}},
    std::pair{"lblStatus", Growth{0, 1, 0.5, 0}},
    std::pair{"Frame1", Growth{0, 1, 0.5, 0.5}},
    std::pair{"Label10", Growth{0, 0, 0.5, 0}},
    std::pair{"txtYear", Growth{0, 0, 0.5, 0}},
    std::pair{"Label11", Growth{0, 0, 0.5, 0}},
    std::pair{"txtEvent", Growth{0, 0.3, 0.5, 0}},
    std::pair{"lblSlot", Growth{0.3, 0, 0.5, 0}},
    std::pair{"txtSlot", Growth{0.3, 0, 0.5, 0}},
    std::pair{"Author", Growth{0.3, 0, 0.5, 0}},
    std::pair{"lblAuthor", Growth{0.3, 0.7, 0.5, 0}},
    std::pair{"Label1", Growth{0, 0, 0.5, 0}},
    std::pair{"txtMisc", Growth{0, 1, 0.5, 0.5}},
};

int Share(double share, int extra) {
    return static_cast<int>(std::lround(share * extra));
}

} // namespace

Growth GrowthOf(std::string_view name) {
    for (const auto& [control, growth] : kGrowth) {
        if (name == control)
            return growth;
    }
    return {};
}

PixelRect Grown(PixelRect base, const Growth& own, const Growth& container, int extraWidth,
                int extraHeight) {
    // Each share is rounded on its own, the same way for a control and its container, so that
    // controls that share an edge's movement keep their distance to the pixel.
    return PixelRect{
        base.left + Share(own.left, extraWidth) - Share(container.left, extraWidth),
        base.top + Share(own.top, extraHeight) - Share(container.top, extraHeight),
        base.width + Share(own.width, extraWidth),
        base.height + Share(own.height, extraHeight),
    };
}

} // namespace pennarow
