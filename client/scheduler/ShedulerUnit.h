#pragma once

// The scheduler window. For now it holds the two lists and keeps its size,
// place and list height; closing it only hides it.

#include <QMainWindow>

class QSplitter;
class QTreeWidget;

class TShedulerForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TShedulerForm(QWidget* parent = nullptr);

    int CollectListHeight() const;
    void SetCollectListHeight(int h);

    // Window settings: "ShedulerWinState", "ShedulerWidth", "ShedulerHeigth",
    // "ShedulerLeft", "ShedulerTop", "ShedulerCollectHeight".
    void LoadSettings();
    void SaveSettings() const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QSplitter* m_splitter;
    QTreeWidget* m_collectListView;
    QTreeWidget* m_taskListView;
};
