// SPDX-License-Identifier: GPL-3.0-or-later
#include "control_table.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pennarow {

namespace {

using K = ControlKind;

// Holds the window's layout as constant data and answers questions about it. Row builds one
// ControlDef from its arguments, and kControls collects them for ControlTable to hand out as a
// span. Names tie the parts together: a child's container, the focus order and FieldBoxName's
// answers repeat names from the table, so renaming a control means changing each place that spells
// it. The arrays are constant, so the spans stay valid for the whole run.
constexpr ControlDef Row(std::string_view name, ControlKind kind, std::string_view container,
                         int left, int top, int width, int height, std::string_view caption = {},
                         int limit = 0, bool readOnly = false, bool multiLine = false) {
    return ControlDef{name,   kind,    container, left,     top,      width,
                      height, caption, limit,     readOnly, multiLine};
}

// A child's position counts from its container: txtLaps at 120 in frameData, itself at 3360, sits
// 3480 twips from the window's left edge. A container's name must match its children's rows letter
// for letter, frmaeTime included.
constexpr std::array kControls{
    Row("File1", K::FileList, "", 120, 0, 2175, 2040),
    Row("Dir1", K::FolderList, "", 2400, 0, 2055, 1665),
    Row("Drive1", K::DriveList, "", 2400, 1680, 2055, 315),
    Row("cmdExit", K::Button, "", 4560, 600, 1035, 315, "E&xit"),
    Row("cmdSave", K::Button, "", 4560, 960, 1035, 315, "&Save"),
    Row("cmdAbout", K::Button, "", 4560, 1320, 1035, 315, "&About..."),
    Row("cmdHelp", K::Button, "", 4560, 1680, 1035, 315, "&Help"),
    Row("frameInfo", K::Frame, "", 120, 2160, 3135, 2175, "Track Info"),
    Row("lblLabel_0", K::Label, "frameInfo", 120, 240, 795, 195, "Track Path"),
    Row("txtPath", K::TextBox, "frameInfo", 120, 480, 2775, 285, "", 0, true),
    Row("lblLabel_1", K::Label, "frameInfo", 120, 840, 930, 195, "Track Name:"),
    Row("txtName", K::TextBox, "frameInfo", 120, 1080, 2775, 285),
    Row("lblLabel_2", K::Label, "frameInfo", 120, 1440, 585, 195, "Country:"),
    Row("txtCountry", K::TextBox, "frameInfo", 120, 1680, 2775, 285),
    Row("frameData", K::Frame, "", 3360, 2160, 2295, 2175, "Track Data"),
    Row("lblLabel_4", K::Label, "frameData", 120, 240, 885, 195, "Laps (3-126)"),
    Row("txtLaps", K::TextBox, "frameData", 120, 480, 495, 285, "", 3),
    Row("lblLabel_5", K::Label, "frameData", 120, 840, 1755, 195, "Track Length (0-9999 m)"),
    Row("txtLength", K::TextBox, "frameData", 120, 1080, 495, 285, "", 4),
    Row("lblLabel_6", K::Label, "frameData", 120, 1440, 1785, 195, "Tyre ware (14848-37887)"),
    Row("txtWare", K::TextBox, "frameData", 120, 1680, 735, 285, "", 5),
    Row("frmaeTime", K::Frame, "", 120, 4440, 2295, 975, "Lap Time"),
    Row("Label2_0", K::Label, "frmaeTime", 120, 240, 720, 195, "Qual Time"),
    Row("txtQLap", K::TextBox, "frmaeTime", 120, 480, 855, 285, "", 8),
    Row("Label3", K::Label, "frmaeTime", 1080, 240, 780, 195, "Race Time"),
    Row("txtRLap", K::TextBox, "frmaeTime", 1080, 480, 855, 285, "", 8),
    Row("Frame1", K::Frame, "", 120, 5520, 5535, 1935, "Misc Items"),
    Row("Label10", K::Label, "Frame1", 120, 240, 330, 195, "Year"),
    Row("txtYear", K::TextBox, "Frame1", 120, 480, 615, 285, "", 4),
    Row("Label11", K::Label, "Frame1", 840, 240, 1380, 195, "Event (e.g F1, Cart)"),
    Row("txtEvent", K::TextBox, "Frame1", 840, 480, 1455, 285),
    Row("lblSlot", K::Label, "Frame1", 2400, 240, 735, 255, "Slot"),
    Row("txtSlot", K::TextBox, "Frame1", 2400, 480, 735, 285, "", 2),
    Row("Author", K::Label, "Frame1", 3240, 240, 465, 195, "Author"),
    Row("lblAuthor", K::TextBox, "Frame1", 3240, 480, 2175, 285, "", 0, true),
    Row("Label1", K::Label, "Frame1", 120, 840, 690, 195, "Misc Text"),
    Row("txtMisc", K::TextBox, "Frame1", 120, 1080, 5295, 735, "", 0, false, true),
};

// Holds the lists, buttons and text boxes, read-only ones too, but no frame or label; lblAuthor
// belongs here because its kind is TextBox. Removing a name without lowering the 20 would leave an
// empty name at the end.
constexpr std::array<std::string_view, 20> kFocusOrder{
    "txtPath",  "txtName", "txtCountry", "txtLaps", "txtLength", "txtWare", "txtQLap",
    "txtRLap",  "txtYear", "txtEvent",   "txtSlot", "lblAuthor", "txtMisc", "cmdSave",
    "cmdAbout", "cmdExit", "File1",      "Dir1",    "Drive1",    "cmdHelp",
};

} // namespace

std::span<const ControlDef> ControlTable() {
    return kControls;
}

std::span<const std::string_view> FocusOrder() {
    return kFocusOrder;
}

int CaptionRoomTwips(const ControlDef& control) {
    if (control.kind != ControlKind::Label)
        return control.width;
    constexpr int kInnerMargin = 60;
    // Stands for a label placed in the window itself; a container's width replaces it below.
    // Label1 in Frame1 gets 5535 - 120 - 60 = 5355.
    int room = kClientWidthTwips - control.left - kInnerMargin;
    for (const ControlDef& c : kControls) {
        if (!control.container.empty() && c.name == control.container)
            room = c.width - control.left - kInnerMargin;
    }
    for (const ControlDef& c : kControls) {
        // The vertical spans must overlap; edges that merely touch do not count.
        const bool sameRow = c.top < control.top + control.height && control.top < c.top + c.height;
        // The strict comparison leaves out the control itself and a box starting at the same left:
        // lblSlot reaches down to 495, past txtSlot's top at 480, yet both start at 2400. For
        // Label10 the nearest neighbour, at 840, leaves 720.
        if (c.container == control.container && sameRow && c.left > control.left)
            room = std::min(room, c.left - control.left);
    }
    return room;
}

int TwipsToPixels(int twips, double dotsPerInch) {
    // The double keeps the fraction until lround: 285 twips at 120 dots per inch are 23.75, so 24
    // pixels.
    return static_cast<int>(std::lround(twips * dotsPerInch / kTwipsPerInch));
}

std::string_view FieldBoxName(Field field) {
    // Without a default case a compiler can warn when a new Field has no box; a value outside the
    // enumerators gets the empty name.
    switch (field) {
    case Field::Name:
        return "txtName";
    case Field::Country:
        return "txtCountry";
    case Field::Author:
        return "lblAuthor";
    case Field::Year:
        return "txtYear";
    case Field::Event:
        return "txtEvent";
    case Field::Desc:
        return "txtMisc";
    case Field::Laps:
        return "txtLaps";
    case Field::Slot:
        return "txtSlot";
    case Field::Tyre:
        return "txtWare";
    case Field::LengthMeters:
        return "txtLength";
    case Field::LapRecord:
        return "txtRLap";
    case Field::LapRecordQualify:
        return "txtQLap";
    }
    return {};
}

} // namespace pennarow
