/*
 * Builds and runs the upload dialog, which asks first for one of four modes and then for the
 * project. Both pages are panels in one row, of which ShowPage shows one, and a single button
 * serves as "Next >>" and as "Upload". The form is used again between runs, so Prepare must be
 * called before each to renew the list and return to the first page; the mode chosen last stays.
 * After acceptance the caller reads Mode and SelectedProject.
 */
#include "UploadWizardForm.h"

#include "Prompt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TUploadWizardForm::TUploadWizardForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("UploadWizardForm");
    setWindowTitle("Upload project wizard");
    resize(560, 340);
    auto* outer = new QVBoxLayout(this);
    auto* client = new QWidget;
    client->setObjectName("ClientPanel");
    auto* cl = new QHBoxLayout(client);
    cl->setContentsMargins(0, 0, 0, 0);
    m_image = new QLabel;
    m_image->setObjectName("Image1");
    m_image->setFixedWidth(140);
    m_image->setScaledContents(true);
    cl->addWidget(m_image);

    // Captions, label names and buttons share one index, and Mode returns that index plus 1, so a
    // change of order here changes which mode is sent.
    const char* captions[4] = {
        "Structure.     Create a directory structure on the server that is a duplicate of the client's [folder at "
        "top of client's directory tree] browse",
        "Upload all.      Create a duplicate directory structure on the server and upload all files from the client "
        "computer",
        "Upload only files that were changed or added since last upload without creating any new directories on "
        "server",
        "Update.         Upload only files that were changed or added since last upload and create any new "
        "directories on server"};
    const char* texts[4] = {"StaticText1", "StaticText2", "StaticText4", "StaticText5"};
    m_panel1 = new QWidget;
    m_panel1->setObjectName("Panel1");
    m_panel1->setAutoFillBackground(true);
    m_panel1->setStyleSheet("#Panel1 { background: white; }");
    auto* grid = new QGridLayout(m_panel1);
    for (int i = 0; i < 4; ++i) {
        m_modes[i] = new QRadioButton;
        m_modes[i]->setObjectName(QString("RadioButton%1").arg(i + 1));
        auto* t = new QLabel(captions[i]);
        t->setObjectName(texts[i]);
        t->setWordWrap(true);
        t->setBuddy(m_modes[i]);
        // The grid makes the panel the parent of all four buttons, and radio buttons with one
        // parent exclude each other, so no button group is needed.
        grid->addWidget(m_modes[i], i, 0, Qt::AlignTop);
        grid->addWidget(t, i, 1);
    }
    m_modes[0]->setChecked(true);
    m_panel2 = new QWidget;
    m_panel2->setObjectName("Panel2");
    m_panel2->setAutoFillBackground(true);
    m_panel2->setStyleSheet("#Panel2 { background: white; }");
    auto* p2 = new QVBoxLayout(m_panel2);
    auto* title = new QLabel("  What project you want to upload at selected on server folder?");
    title->setObjectName("StaticText3");
    title->setWordWrap(true);
    m_projects = new QListWidget;
    m_projects->setObjectName("ProjectView");
    p2->addWidget(title);
    p2->addWidget(m_projects);
    // A hidden widget takes no room in a layout, so the panel on show gets the full width beside
    // the picture.
    cl->addWidget(m_panel1, 1);
    cl->addWidget(m_panel2, 1);
    outer->addWidget(client, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_back = new QPushButton("<< Back");
    m_back->setObjectName("BackButton");
    m_next = new QPushButton("Next >>");
    m_next->setObjectName("NextButton");
    m_next->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("CancelButton");
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(m_next, &QPushButton::clicked, this, &TUploadWizardForm::NextButtonClick);
    connect(m_back, &QPushButton::clicked, this, &TUploadWizardForm::BackButtonClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click goes through the same check as the button and then accepts the dialog.
    connect(m_projects, &QListWidget::itemDoubleClicked, this, [this] { NextButtonClick(); });
    ShowPage(false);
}

void TUploadWizardForm::Prepare(const QStringList& projects, const QString& picturePath)
{
    m_projects->clear();
    m_projects->addItems(projects);
    // The picture is a bitmap whatever the file is called; a missing or
    // damaged one leaves the place empty.
    QImageReader reader(picturePath);
    reader.setDecideFormatFromContent(true);
    const QImage img = reader.read();
    // An empty pixmap also removes a picture left from an earlier run.
    m_image->setPixmap(img.isNull() ? QPixmap() : QPixmap::fromImage(img));
    ShowPage(false);
}

void TUploadWizardForm::ShowPage(bool second)
{
    m_panel1->setVisible(!second);
    m_panel2->setVisible(second);
    m_back->setEnabled(second);
    m_next->setText(second ? "Upload" : "Next >>");
}

int TUploadWizardForm::Mode() const
{
    for (int i = 0; i < 4; ++i)
        if (m_modes[i]->isChecked())
            return i + 1;
    // Matches the button checked by the constructor, so callers get a value from 1 to 4 in any
    // case.
    return 1;
}

// The current item may be unselected, so both are tested. An empty result can mean no selection or
// a project with an empty name.
QString TUploadWizardForm::SelectedProject() const
{
    const QListWidgetItem* item = m_projects->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

bool TUploadWizardForm::PictureShown() const { return !m_image->pixmap().isNull(); }

void TUploadWizardForm::NextButtonClick()
{
    // Asks whether the panel would show if the dialog did, so the page is known even while the
    // dialog itself is hidden; isVisible would then be false on both pages.
    if (!m_panel2->isVisibleTo(this)) {
        ShowPage(true);
        return;
    }
    // Tests the selection and not the text, because a project's name may be empty.
    if (m_projects->selectedItems().isEmpty()) {
        IPrompt::Instance().MessageBox("Not have selected progect", "Error!", mbOk, miInformation);
        return;
    }
    accept();
}

// Only the page changes: the selected project is still selected when the user comes forward again.
void TUploadWizardForm::BackButtonClick() { ShowPage(false); }
