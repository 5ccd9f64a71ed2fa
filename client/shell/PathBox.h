#pragma once

// The path boxes of the local and remote panes offer the folders of their
// history that begin with what was typed, in a list under the box; nothing
// is filled in unless the user picks an entry, so Enter goes to exactly the
// text typed. Paths tell case apart, so the offer does too.

#include <QComboBox>
#include <QCompleter>

inline void OfferPathCompletion(QComboBox& box)
{
    auto* completer = new QCompleter(box.model(), &box);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    box.setCompleter(completer);
}
