// The wizards' pages and buttons on their own: Next and Back through the
// four pages, "Finish" on the last, a failed job keeping page 2, the side
// picture read from "l.dat" when it is there.

#include "CompressWizardForm.h"
#include "DecompressWizardForm.h"
#include "ProgramFolder.h"
#include "Prompt.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {
// The result is null when no child has this name or is not a QPushButton. The page test checks for
// that first, while the picture test clicks straight away and so needs the button to exist.
QPushButton* Button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(QString::fromLatin1(name)); }
} // namespace

TEST(ArchiveWizardForms, PagesFollowNextAndBack)
{
    TCompressWizardForm compress;
    TDecompressWizardForm decompress;
    bool jobOk = true;
    int jobs = 0;
    // Both callbacks hold jobs and jobOk by reference, so one counter and one outcome serve both
    // wizards and can be switched between clicks.
    compress.OnPack = [&] { ++jobs; return jobOk; };
    decompress.OnDecompress = [&] { ++jobs; return jobOk; };
    for (TArchiveWizard* w : {static_cast<TArchiveWizard*>(&compress), static_cast<TArchiveWizard*>(&decompress)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // The first wizard runs its job three times (good, failed, good). Without this reset the
        // second one would arrive at 4 where 1 is expected.
        jobs = 0;
        jobOk = true;
        w->show();
        QPushButton* next = Button(*w, "NextButton");
        QPushButton* back = Button(*w, "BackButton");
        ASSERT_TRUE(next && back && Button(*w, "BitBtn1"));
        EXPECT_EQ(w->CurrentPage(), 0);
        EXPECT_FALSE(back->isEnabled());
        next->click();
        EXPECT_EQ(w->CurrentPage(), 1);
        EXPECT_TRUE(back->isEnabled());
        back->click();
        EXPECT_EQ(w->CurrentPage(), 0);
        EXPECT_FALSE(back->isEnabled());
        next->click();
        next->click(); // the job
        EXPECT_EQ(jobs, 1);
        // CurrentPage counts from 0, so "page 2" in the comments is index 1. The job runs inside
        // the click, and a good one has moved on to index 3 by the time click returns.
        EXPECT_EQ(w->CurrentPage(), 3);
        EXPECT_EQ(next->text(), "Finish");
        // Back from the last page skips index 2 and lands on the page that starts the job, with
        // the button's caption restored, so the job can be run again.
        back->click();
        EXPECT_EQ(w->CurrentPage(), 1);
        EXPECT_EQ(next->text(), "Next >>");
        jobOk = false; // a failed job stays on page 2
        next->click();
        EXPECT_EQ(w->CurrentPage(), 1);
        jobOk = true;
        next->click();
        // A good job alone does not count as finished. Only the click on "Finish" sets the flag
        // and hides the window.
        EXPECT_FALSE(w->Finished());
        next->click();
        EXPECT_TRUE(w->Finished());
        EXPECT_FALSE(w->isVisible());
        // Shown again: page 1, not finished.
        w->show();
        EXPECT_EQ(w->CurrentPage(), 0);
        EXPECT_FALSE(w->Finished());
        w->reject();
        EXPECT_FALSE(w->Finished());
    }
}

TEST(ArchiveWizardForms, FieldsAndPicture)
{
    const QString picture = Platform::ProgramFile("l.dat");
    // The picture lies in the program folder, not in a temporary one. A leftover would break the
    // null check below, so it is removed both before and after.
    QFile::remove(picture);
    TCompressWizardForm w;
    auto* image = w.findChild<QLabel*>("Image1");
    w.show();
    EXPECT_TRUE(image->pixmap().isNull());
    w.hide();
    QImage img(30, 90, QImage::Format_RGB32);
    img.fill(Qt::darkBlue);
    // The format is named because the suffix "dat" does not tell QImage which one to write. The
    // file appears while the window is hidden, so the next show has to read it anew.
    ASSERT_TRUE(img.save(picture, "BMP"));
    w.show();
    EXPECT_EQ(image->pixmap().size(), QSize(30, 90));
    QFile::remove(picture);

    EXPECT_EQ(w.windowTitle(), "Compression wizard");
    EXPECT_EQ(w.ArchiveNameEdit()->text(), "archive.zip");
    EXPECT_EQ(w.PassEdit()->echoMode(), QLineEdit::Password);
    // Beside the password: what its encryption means for the receiver.
    auto* note = w.findChild<QLabel*>("PasswordNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->parentWidget(), w.PassEdit()->parentWidget());
    EXPECT_TRUE(note->text().contains("AES-256") && note->text().contains("older unzip tools"))
        << note->text().toStdString();
    EXPECT_FALSE(w.ZIPDirectoryEdit()->isEnabled());
    w.SaveArchiv()->setChecked(true);
    EXPECT_TRUE(w.ZIPDirectoryEdit()->isEnabled());

    // "..." fills the folder from "Select directory".
    TScriptedPrompt prompt;
    // The prompt is shared by the whole program and this one lives on the stack. It is taken out
    // right after the click, before the ASSERT that may leave the test early, so no pointer to it
    // stays behind.
    IPrompt::SetInstance(&prompt);
    prompt.AnswerFile("/some/folder");
    Button(w, "SelectTransferSoundBtn")->click();
    IPrompt::SetInstance(nullptr);
    ASSERT_EQ(prompt.Asked.size(), 1);
    EXPECT_EQ(prompt.Asked[0].Caption, "Select directory");
    EXPECT_EQ(w.ZIPDirectoryEdit()->text(), "/some/folder");

    TDecompressWizardForm d;
    EXPECT_EQ(d.windowTitle(), "Decompression wizard");
    EXPECT_EQ(d.PassEdit()->echoMode(), QLineEdit::Password);
}
