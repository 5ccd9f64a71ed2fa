/*
 * Provides the four-page dialog shared by the archive wizards: two pages to be filled through
 * PageLayout(), then a progress page and a done page. NextButtonClick() drives the flow: leaving
 * the second page shows progress and calls RunStep(), whose result leads to the done page or back
 * to the second. RunJob() does the zip work on a worker thread while a nested event loop keeps the
 * dialog responsive. During that time m_job points to the running archive, which lets reject()
 * cancel it. showEvent() resets the state, so one dialog object can be shown many times.
 */
#include "ArchiveWizard.h"

#include "CentreOnParent.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "ZipArchive.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <thread>

namespace {
// The heading scales the label's own font, so 10 pt becomes 12 pt. Plain text format keeps any
// markup in the text from being interpreted.
QLabel* MakeHeading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    label->setFont(f);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Push buttons in a dialog are auto-default unless told otherwise; turning that off keeps Enter
// from pressing Back or Cancel when they have the focus.
QPushButton* Button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

TArchiveWizard::TArchiveWizard(const QString& objectName, const QString& caption, const QString& progressHeading,
                               const QString& progressText, const QString& doneHeading, const QString& doneText,
                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(true);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setScaledContents(true);
    m_picture->setFixedWidth(140);
    // The ignored height keeps a tall picture from forcing the dialog to grow; the picture is
    // scaled to the space it gets.
    m_picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    m_picture->setFrameShape(QFrame::StyledPanel);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    for (int i = 0; i < 4; ++i) {
        auto* page = new QWidget(m_pages);
        page->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        auto* layout = new QVBoxLayout(page);
        // Only the first two layouts are kept for outside use; the progress and done pages are
        // filled right here.
        if (i < 2)
            m_pageLayouts[i] = layout;
        m_pages->addWidget(page);
    }

    // Page 3: progress
    QWidget* p3 = m_pages->widget(2);
    // The cast holds because the loop above gave every page a QVBoxLayout.
    auto* l3 = static_cast<QVBoxLayout*>(p3->layout());
    l3->addWidget(MakeHeading(progressHeading, p3));
    l3->addSpacing(8);
    auto* grid = new QGridLayout;
    m_fileLabel = new QLabel(p3);
    m_fileLabel->setObjectName(QStringLiteral("CompressFileLabel"));
    m_fileLabel->setTextFormat(Qt::PlainText);
    m_fileLabel->setMinimumWidth(200);
    // With the width hint ignored, a long file name cannot widen the dialog while a job runs.
    m_fileLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_currentBar = new QProgressBar(p3);
    m_currentBar->setObjectName(QStringLiteral("CurrentFileBar"));
    m_allBar = new QProgressBar(p3);
    m_allBar->setObjectName(QStringLiteral("AllFilesBar"));
    for (QProgressBar* bar : {m_currentBar, m_allBar}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    grid->addWidget(new QLabel(progressText, p3), 0, 0);
    grid->addWidget(m_fileLabel, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Current file:"), p3), 1, 0);
    grid->addWidget(m_currentBar, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("All files:"), p3), 2, 0);
    grid->addWidget(m_allBar, 2, 1);
    grid->setColumnStretch(1, 1);
    l3->addLayout(grid);
    l3->addStretch(1);

    // Page 4: done
    QWidget* p4 = m_pages->widget(3);
    auto* l4 = static_cast<QVBoxLayout*>(p4->layout());
    l4->addWidget(MakeHeading(doneHeading, p4));
    l4->addSpacing(8);
    l4->addWidget(new QLabel(doneText, p4));
    l4->addStretch(1);

    m_back = Button(QStringLiteral("<< Back"), "BackButton", this);
    // Made without the helper so that it can be the default button: Enter moves the wizard on.
    m_next = new QPushButton(QStringLiteral("Next >>"), this);
    m_next->setObjectName(QStringLiteral("NextButton"));
    m_next->setDefault(true);
    m_cancel = Button(QStringLiteral("Cancel"), "BitBtn1", this);
    connect(m_back, &QPushButton::clicked, this, [this] { BackButtonClick(); });
    connect(m_next, &QPushButton::clicked, this, [this] { NextButtonClick(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(m_picture);
    body->addWidget(m_pages, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addSpacing(12);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);
    setMinimumSize(520, 300);
    resize(540, 320);
}

QLabel* TArchiveWizard::Heading(const QString& text, QWidget* parent) { return MakeHeading(text, parent); }

// Valid for index 0 and 1 only, the two pages whose layouts were stored.
QVBoxLayout* TArchiveWizard::PageLayout(int index) const { return m_pageLayouts[index]; }

int TArchiveWizard::CurrentPage() const { return m_pages->currentIndex(); }

QPushButton* TArchiveWizard::Browse(const char* name, QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setFixedWidth(32);
    return b;
}

// The layout must already belong to a page widget, because its parentWidget() becomes the parent
// of the new controls.
void TArchiveWizard::AddSaveArchiveRows(QVBoxLayout* layout, const QString& label, const char* browseName)
{
    QWidget* page = layout->parentWidget();
    m_save = new QCheckBox(QStringLiteral("Save archive on local drive"), page);
    m_save->setObjectName(QStringLiteral("SaveArchiv"));
    m_dir = new QLineEdit(page);
    m_dir->setObjectName(QStringLiteral("ZIPDirectoryEdit"));
    // Edit field and browse button start disabled to match the unticked box; the toggled handler
    // keeps them in step. Unticking leaves the typed folder in place, so callers must check the
    // box before using the text.
    m_dir->setEnabled(false);
    QPushButton* browse = Browse(browseName, page);
    browse->setEnabled(false);
    layout->addWidget(m_save);
    layout->addWidget(new QLabel(label, page));
    auto* row = new QHBoxLayout;
    row->addWidget(m_dir, 1);
    row->addWidget(browse);
    layout->addLayout(row);
    connect(m_save, &QCheckBox::toggled, this, [this, browse](bool on) {
        m_dir->setEnabled(on);
        browse->setEnabled(on);
    });
    connect(browse, &QPushButton::clicked, this, [this] { ChooseFolder(m_dir); });
}

void TArchiveWizard::NextButtonClick()
{
    switch (CurrentPage()) {
    case 0:
        ShowPage(1);
        break;
    case 1: {
        ShowPage(2);
        // Lets the progress page paint before the work begins. User input is held back so that no
        // click can act between the page change and RunStep().
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const bool ok = RunStep();
        // reject() hides the dialog while RunStep() is still on the stack, so control comes back
        // here after a cancel and no page must be shown.
        if (!isVisible())
            return; // cancelled while it ran
        ShowPage(ok ? 3 : 1);
        break;
    }
    case 3:
        Finish();
        break;
    default:
        break;
    }
}

// Pages count from 0. On page 2 a job is running, so Back and Next are both off and Cancel is the
// one way out.
void TArchiveWizard::ShowPage(int index)
{
    m_pages->setCurrentIndex(index);
    m_next->setText(index == 3 ? QStringLiteral("Finish") : QStringLiteral("Next >>"));
    m_back->setEnabled(index > 0 && index != 2);
    m_next->setEnabled(index != 2);
}

void TArchiveWizard::Finish()
{
    // Set before accept() ends the modal run, so that the caller finds it true. Cancelling on the
    // done page leaves it false.
    m_finished = true;
    accept();
}

void TArchiveWizard::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Cleared at each showing so that an earlier completed run is not mistaken for this one.
    m_finished = false;
    ShowPage(0);
    m_back->setEnabled(false);
    m_currentBar->setValue(0);
    m_allBar->setValue(0);
    m_fileLabel->clear();
    // Read anew at every showing; without the file the wizard has no picture.
    QPixmap picture;
    if (picture.load(Platform::ProgramFile(QStringLiteral("l.dat"))))
        m_picture->setPixmap(picture);
    else
        m_picture->clear();
    CentreOnParent(*this);
}

// Reached by the Cancel button, Esc and the window's close button. The dialog hides at once, but
// RunJob() returns only after the worker has ended.
void TArchiveWizard::reject()
{
    if (m_job)
        m_job->Cancel();
    QDialog::reject();
}

void TArchiveWizard::ChooseFolder(QLineEdit* edit)
{
    const QString dir = IPrompt::Instance().FolderName(QStringLiteral("Select directory"), edit->text());
    // An empty result leaves the field as it was.
    if (!dir.isEmpty())
        edit->setText(dir);
}

// Blocks its caller until the work is done, yet keeps handling events, so it must be called on the
// GUI thread. The zip object and everything the work refers to must outlive the call, which joins
// the worker before returning.
bool TArchiveWizard::RunJob(TZipArchive& zip, const std::function<bool(TZipArchive&)>& work)
{
    // The worker only posts; the labels and bars change on this thread.
    QPointer<TArchiveWizard> self(this);
    // Updates are queued to qApp, not to the wizard, so one may run after the wizard is gone; the
    // QPointer is then null and the update is dropped. The flush at the end must name the same
    // receiver.
    auto post = [self](std::function<void(TArchiveWizard&)> fn) {
        QMetaObject::invokeMethod(
            qApp, [self, fn] { if (self) fn(*self); }, Qt::QueuedConnection);
    };
    zip.OnFileStart = [post](const QString& name) { post([name](TArchiveWizard& w) { w.m_fileLabel->setText(name); }); };
    zip.OnFilePercent = [post](int p) { post([p](TArchiveWizard& w) { w.m_currentBar->setValue(p); }); };
    zip.OnTotalPercent = [post](int p) { post([p](TArchiveWizard& w) { w.m_allBar->setValue(p); }); };

    // Set before the worker starts and cleared after it has joined, so reject() reaches the
    // archive for as long as the job may run.
    m_job = &zip;
    bool ok = false;
    QEventLoop loop;
    std::thread worker([&] {
        ok = work(zip);
        // Queued on purpose: if the work ends before loop.exec() begins, the quit waits in the
        // queue and still ends the loop. A direct call at that point would be lost and the loop
        // would never return.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // After the join, ok can be read and the callbacks cleared with no other thread using them.
    worker.join();
    m_job = nullptr;
    zip.OnFileStart = nullptr;
    zip.OnFilePercent = nullptr;
    zip.OnTotalPercent = nullptr;
    // Progress posted by the worker arrives before the bars are reset.
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    m_currentBar->setValue(0);
    m_allBar->setValue(0);
    return ok;
}
