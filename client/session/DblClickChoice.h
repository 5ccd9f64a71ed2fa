#pragma once

// What a double click on a local file does: upload it or run it, and whether
// to do so without asking. One value, kept with the options, is edited by the
// options dialog's "Explorer" page and by the double-click dialog; the
// settings keep it as "Alwas", "AlwasUpload" and "AlwasRun".
struct TDblClickChoice {
    bool AlwaysDo = false;
    bool Upload = true;
    bool Run = false;

    bool operator==(const TDblClickChoice&) const = default;
};
