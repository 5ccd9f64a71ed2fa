/*
 * Shows two pages of folder figures: one filled by the caller through SetCurrentFolder, the other
 * by a walk the user starts. CalculateBtnClick runs that walk synchronously and keeps its result
 * in m_totals, which ShowTotals turns into text. The Cancel button and closing the window both
 * raise m_stop, the flag handed to the walk, while m_calculating marks the time the walk is
 * running. Each program-made show puts the second page back to zero.
 */
#include "DirInfoForm.h"

#include "Ftpcli.h"
#include "SessionHost.h"

#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace {

// Starts at "0", so a page reads as zero until figures are set, and lets the user select the text
// with the mouse to copy it.
QLabel* Value(const char* name, QWidget* parent)
{
    auto* l = new QLabel("0", parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QLabel* Heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A sheet of three figures under a heading: files, folders, total size.
// The labels are named after `names`; the sheet's layout is returned so the
// caller can add below the figures.
QVBoxLayout* FiguresSheet(QWidget* sheet, const QString& heading, const std::array<const char*, 3>& names,
                          const std::array<QLabel**, 3>& labels)
{
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(Heading(heading, sheet));
    auto* form = new QFormLayout;
    const char* captions[] = {"Number of files:", "Number of folders:", "Total Size:"};
    // Each entry of labels points to a member pointer of the form, so the assignment in the loop
    // fills that member. Names, labels and captions are matched by index and must keep the order
    // files, folders, size.
    for (int i = 0; i < 3; ++i) {
        *labels[i] = Value(names[i], sheet);
        form->addRow(captions[i], *labels[i]);
    }
    layout->addLayout(form);
    layout->addStretch(1);
    return layout;
}

} // namespace

TDirInfoForm::TDirInfoForm(ISessionHost& host, TRemoteSession& session, QWidget* parent)
    : QDialog(parent), m_host(host), m_session(session)
{
    setObjectName("DirInfoForm");
    setWindowTitle("Directory information");

    m_pages = new QTabWidget(this);
    m_pages->setObjectName("PageControl1");

    auto* current = new QWidget(m_pages);
    current->setObjectName("CurrentSheet");
    FiguresSheet(current, "Directory Information", {"NumberOfFilesLabel", "NumberFoldersLabel", "DirectorySizeLabel"},
                 {&m_numberOfFiles, &m_numberFolders, &m_directorySize});
    m_pages->addTab(current, "Current directury");

    auto* subdirs = new QWidget(m_pages);
    subdirs->setObjectName("SubdirSheet");
    QVBoxLayout* sl = FiguresSheet(subdirs, "Subdirictories Information",
                                   {"TotalNumberLabel", "TotalFoldersLabel", "TotalSizeLabel"},
                                   {&m_totalNumber, &m_totalFolders, &m_totalSize});
    auto* calc = new QHBoxLayout;
    m_calculateBtn = new QPushButton("Calculate subdirs", subdirs);
    m_calculateBtn->setObjectName("CalculateBtn");
    m_calculateBtn->setAutoDefault(false);
    m_stopBtn = new QPushButton("Cancel calculate", subdirs);
    m_stopBtn->setObjectName("StopBtn");
    m_stopBtn->setAutoDefault(false);
    m_stopBtn->setEnabled(false);
    calc->addWidget(m_calculateBtn);
    calc->addWidget(m_stopBtn);
    calc->addStretch(1);
    sl->addLayout(calc);
    m_pages->addTab(subdirs, "Subdirictories");

    m_okButton = new QPushButton("OK", this);
    m_okButton->setObjectName("BitBtn1");
    m_okButton->setDefault(true);
    auto* help = new QPushButton("Help", this);
    help->setObjectName("HelpButton");
    help->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_okButton);
    bottom->addWidget(help);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(bottom);
    resize(400, 260);

    connect(m_okButton, &QPushButton::clicked, this, [this] { accept(); });
    connect(help, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(49);
    });
    connect(m_calculateBtn, &QPushButton::clicked, this, [this] { CalculateBtnClick(); });
    connect(m_stopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
}

void TDirInfoForm::SetCurrentFolder(const TDirTotals& totals)
{
    m_numberOfFiles->setText(QString::number(totals.Files));
    m_numberFolders->setText(QString::number(totals.Folders));
    m_directorySize->setText(TRemoteFolderWalk::SizeText(totals.Bytes));
}

void TDirInfoForm::showEvent(QShowEvent* e)
{
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window, and must not wipe calculated figures or move the window. The first page's figures
    // are left alone here, so SetCurrentFolder may be called before showing.
    if (!e->spontaneous()) {
        m_pages->setCurrentIndex(0);
        m_totals = {};
        m_totalNumber->setText("0");
        m_totalSize->setText("0");
        m_totalFolders->setText("0");
        if (const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
            const QRect outer = main->frameGeometry();
            const QSize own = frameGeometry().size();
            move(outer.left() + (outer.width() - own.width()) / 2,
                 outer.top() + (outer.height() - own.height()) / 2);
        }
    }
    QDialog::showEvent(e);
}

// OK, Escape and the window's close button all end here, which makes it the one place needed to
// stop a walk on closing.
void TDirInfoForm::done(int r)
{
    // Closed while calculating: the walk ends at its next step.
    if (m_calculating)
        m_stop = true;
    QDialog::done(r);
}

void TDirInfoForm::StopBtnClick()
{
    m_stop = true;
    m_stopBtn->setEnabled(false);
}

void TDirInfoForm::CalculateBtnClick()
{
    // The buttons can still be clicked if events are handled during the walk, and this method is
    // public, so the flag rather than the disabled button keeps a second walk from starting inside
    // the first.
    if (m_calculating)
        return;
    m_totals = {};
    // Cleared before the walk starts; a stop left over from the last run would otherwise end this
    // one at once.
    m_stop = false;
    if (!m_host.RuzIveDarezi().CheckReady())
        return;
    m_calculating = true;
    m_calculateBtn->setEnabled(false);
    m_stopBtn->setEnabled(true);
    TRemoteFolderWalk walk(m_host, m_session, m_stop);
    // Blocks until the walk finishes or is stopped. The lines below use members again, so the
    // dialog must not be destroyed meanwhile, even if it has been closed.
    m_totals = walk.Calculate();
    m_stopBtn->setEnabled(false);
    m_calculateBtn->setEnabled(true);
    m_calculating = false;
    // Runs after a stopped walk too, so the page then shows whatever totals Calculate returned.
    ShowTotals();
}

void TDirInfoForm::ShowTotals()
{
    m_totalSize->setText(TRemoteFolderWalk::SizeText(m_totals.Bytes));
    m_totalNumber->setText(QString::number(m_totals.Files));
    m_totalFolders->setText(QString::number(m_totals.Folders));
}
