#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

// "Upload project wizard": the upload mode, then the project.
class TUploadWizardForm : public QDialog {
    Q_OBJECT
public:
    explicit TUploadWizardForm(QWidget* parent = nullptr);

    // Fills the project list, loads the picture and shows the first page.
    void Prepare(const QStringList& projects, const QString& picturePath);
    // 1 structure, 2 everything, 3 changed files, 4 update.
    int Mode() const;
    QString SelectedProject() const;
    bool PictureShown() const;

    void NextButtonClick();
    void BackButtonClick();

private:
    void ShowPage(bool second);

    QLabel* m_image;
    QWidget* m_panel1;
    QWidget* m_panel2;
    QListWidget* m_projects;
    QPushButton* m_next;
    QPushButton* m_back;
    QRadioButton* m_modes[4];
};
