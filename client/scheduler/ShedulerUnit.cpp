#include "ShedulerUnit.h"

#include "Settings.h"

#include <QCloseEvent>
#include <QSplitter>
#include <QTreeWidget>

TShedulerForm::TShedulerForm(QWidget* parent)
    : QMainWindow(parent, Qt::Window)
    , m_splitter(new QSplitter(Qt::Vertical, this))
    , m_collectListView(new QTreeWidget)
    , m_taskListView(new QTreeWidget)
{
    setObjectName("ShedulerForm");
    setWindowTitle("Vez ERO Zivovizo");
    m_collectListView->setObjectName("CollectListView");
    m_collectListView->setRootIsDecorated(false);
    m_taskListView->setObjectName("TaskListView");
    m_taskListView->setRootIsDecorated(false);
    m_splitter->addWidget(m_collectListView);
    m_splitter->addWidget(m_taskListView);
    m_splitter->setStretchFactor(1, 1);
    setCentralWidget(m_splitter);
    resize(534, 306);
}

int TShedulerForm::CollectListHeight() const { return m_splitter->sizes().value(0); }

void TShedulerForm::SetCollectListHeight(int h)
{
    const int total = qMax(m_splitter->height(), h + 50);
    m_splitter->setSizes({h, total - h});
}

void TShedulerForm::LoadSettings()
{
    TSettings s;
    resize(s.ReadInteger("ShedulerWidth", 500), s.ReadInteger("ShedulerHeigth", 400));
    move(s.ReadInteger("ShedulerLeft", 10), s.ReadInteger("ShedulerTop", 10));
    const int state = s.ReadInteger("ShedulerWinState", 0);
    setWindowState(state == 2 ? Qt::WindowMaximized : state == 1 ? Qt::WindowMinimized : Qt::WindowNoState);
    SetCollectListHeight(s.ReadInteger("ShedulerCollectHeight", 140));
}

void TShedulerForm::SaveSettings() const
{
    TSettings s;
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    s.WriteInteger("ShedulerWinState", state);
    if (state == 0) {
        s.WriteInteger("ShedulerWidth", width());
        s.WriteInteger("ShedulerHeigth", height());
        s.WriteInteger("ShedulerLeft", x());
        s.WriteInteger("ShedulerTop", y());
    }
    s.WriteInteger("ShedulerCollectHeight", CollectListHeight());
}

void TShedulerForm::closeEvent(QCloseEvent* e)
{
    hide();
    e->ignore();
}
