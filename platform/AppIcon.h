#pragma once

// The programs' own icons, drawn rather than loaded (no picture plugin is
// needed), on a transparent background, in the sizes desktops ask for. They
// match the icons the installer puts in the menu.

#include <QIcon>

namespace Platform {
QIcon ClientIcon(); // two panes with a file going each way
QIcon EditorIcon(); // a page with a tag on it
} // namespace Platform
