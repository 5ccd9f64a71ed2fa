#pragma once

// What a double click on a local file does: upload it or run it, and whether
// to do so without asking. One instance is shared by the options dialog's
// "Explorer" page and the double-click dialog; the settings keep it as
// "Alwas", "AlwasUpload" and "AlwasRun".
struct TDblClickChoice {
    bool AlwaysDo = false;
    bool Upload = true;
    bool Run = false;

    static TDblClickChoice& Shared()
    {
        static TDblClickChoice choice;
        return choice;
    }
};
