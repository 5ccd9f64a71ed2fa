#pragma once

// "My command": the user's saved command lines, one of which is chosen to be
// removed.

#include <QDialog>
#include <QStringList>

class QListWidget;

class TQuoteForm : public QDialog {
    Q_OBJECT
public:
    explicit TQuoteForm(QWidget* parent = nullptr);
    void SetCommands(const QStringList& commands);
    // The chosen entry's position, -1 when none.
    int Selected() const;
    QListWidget* CommandList() const { return m_list; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QListWidget* m_list;
};
