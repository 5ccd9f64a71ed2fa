/*
 * Sums up several remote rows on a "General" tab, offers commands on a second tab and leaves the
 * chosen command for the caller. The widgets are built once; Prepare fills them for a selection
 * and must run before each showing, as it also clears the last command. The callback given to the
 * commands page stores its command and accepts the dialog, after which the caller reads Pending();
 * pcNone there means that no command was picked.
 */
#include "ManyFilePropForm.h"

#include "CentreOnParent.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>

TManyFilePropForm::TManyFilePropForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("ManyFilePropForm");
    setWindowTitle("File/Folder Properties");
    m_pages = new QTabWidget;
    m_pages->setObjectName("PageControl1");

    auto* general = new QWidget;
    auto* form = new QFormLayout(general);
    m_location = PropertiesValueLabel("LocationLabel");
    m_size = PropertiesValueLabel("SizeLabel");
    m_number = PropertiesValueLabel("NumberOfFileLabel");
    form->addRow("Location:", m_location);
    form->addRow("Size:", m_size);
    form->addRow("Contains:", m_number);
    m_pages->addTab(general, "General");

    QWidget* commands = PropertiesCommandsPage({{"DownloadButton", "Download", pcDownload},
                                               {"DeleteButton", "Delete", pcDelete},
                                               {"ViewButton", "Permissions", pcPermissions},
                                               {"SpeedButton1", "Upper case file names", pcUpperCase},
                                               {"SpeedButton2", "Lower case file names", pcLowerCase},
                                               {"SpeedButton3", "As sentence", pcAsSentence}},
                                               [this](TPropCommand c) { Close(c); });
    m_pages->addTab(commands, "Commands");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(PropertiesOkRow(this));
    setMinimumSize(340, 300);
}

void TManyFilePropForm::Prepare(const QList<RemoteRow>& rows, const QString& location)
{
    // Closing the window without a command doesn't touch m_pending, so an old command would
    // otherwise be reported again.
    m_pending = pcNone;
    m_location->setText(location);
    qint64 total = 0;
    int files = 0;
    int folders = 0;
    for (const RemoteRow& r : rows) {
        if (r.TypeText == QLatin1String("Folder")) {
            ++folders;
            continue;
        }
        ++files;
        // Folders never reach this point, so only file sizes are added. The v > 0 test keeps max -
        // v itself from overflowing. With total at max - 5 and v = 10, total exceeds max - 10 and
        // the sum is held at max.
        const qint64 v = RemoteListModel::SizeValue(r.Size);
        // Sums that would pass the 64-bit range stay at its top.
        total = (v > 0 && total > std::numeric_limits<qint64>::max() - v) ? std::numeric_limits<qint64>::max()
                                                                          : total + v;
    }
    m_size->setText(PropertiesSizeText(total));
    m_number->setText(QString::number(files) + " Files, " + QString::number(folders) + " Folders");
}

void TManyFilePropForm::Close(TPropCommand c)
{
    // Set before accept(), so that code reacting to the end of the dialog already sees the
    // command.
    m_pending = c;
    accept();
}

void TManyFilePropForm::showEvent(QShowEvent* e)
{
    m_pages->setCurrentIndex(0);
    CentreOnParent(*this);
    QDialog::showEvent(e);
}
