#pragma once

// What the two archive wizards share: the side picture "l.dat", four pages
// of which one shows at a time (Panel1 .. Panel4), the buttons "<< Back",
// "Next >>" (which reads "Finish" on the last page) and "Cancel", the
// progress page with the file name and two bars, and running a ZIP job on a
// worker thread while the window stays live.

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TZipArchive;

class TArchiveWizard : public QDialog {
    Q_OBJECT
public:
    // "finished" only after the last page's "Finish".
    bool Finished() const { return m_finished; }
    // 0 (page 1) to 3 (page 4).
    int CurrentPage() const;
    bool Busy() const { return m_job != nullptr; }

    // Page 2 forward runs the wizard's job on the progress page, then shows
    // the last page, or page 2 again when the job failed.
    void NextButtonClick();
    virtual void BackButtonClick() = 0;

    // The job runs `work` on a worker thread; progress moves the label and
    // the bars, the window stays live, Cancel stops the job. Returns what
    // work returned; both bars are back at 0 afterwards.
    bool RunJob(TZipArchive& zip, const std::function<bool(TZipArchive&)>& work);

    // "Save archive on local drive" and the folder it is kept in.
    QCheckBox* SaveArchiv() const { return m_save; }
    QLineEdit* ZIPDirectoryEdit() const { return m_dir; }

    QLabel* CompressFileLabel() const { return m_fileLabel; }
    QProgressBar* CurrentFileBar() const { return m_currentBar; }
    QProgressBar* AllFilesBar() const { return m_allBar; }

    void reject() override;

protected:
    TArchiveWizard(const QString& objectName, const QString& caption, const QString& progressHeading,
                   const QString& progressText, const QString& doneHeading, const QString& doneText,
                   QWidget* parent);
    void showEvent(QShowEvent* e) override;
    // The wizard's job (packing or unpacking); false keeps it on page 2.
    virtual bool RunStep() = 0;

    // Layouts of pages 1 and 2, for the wizards' own fields.
    QVBoxLayout* PageLayout(int index) const;
    void ShowPage(int index);
    void Finish();
    // The bold heading at the top of a page.
    static QLabel* Heading(const QString& text, QWidget* parent);
    // A folder-selection dialog filling `edit`.
    static void ChooseFolder(QLineEdit* edit);
    // A "..." button named `name`.
    static QPushButton* Browse(const char* name, QWidget* parent);
    // Adds "Save archive on local drive", `label` and the archive's folder
    // with its "..." button (named `browseName`, filling the folder) to
    // `layout`; folder and button are enabled with the check box.
    void AddSaveArchiveRows(QVBoxLayout* layout, const QString& label, const char* browseName);

private:
    QLabel* m_picture;
    QCheckBox* m_save = nullptr;
    QLineEdit* m_dir = nullptr;
    QStackedWidget* m_pages;
    QVBoxLayout* m_pageLayouts[2] = {};
    QLabel* m_fileLabel;
    QProgressBar* m_currentBar;
    QProgressBar* m_allBar;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_cancel;
    TZipArchive* m_job = nullptr;
    bool m_finished = false;
};
