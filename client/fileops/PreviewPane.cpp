/*
 * Shows a local file in one of three boxes that are built once and share the pane: a text browser,
 * a scrolled picture label, or a panel with the list of formats. Preview asks
 * ViewRules::PreviewKind which box suits the path, and ShowOnly then hides the other two. m_last
 * and m_loads change together, so the count grows only when a path gets past the repeat test.
 */
#include "PreviewPane.h"

#include "ViewRules.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

TPreviewPane::TPreviewPane(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("PreviewPane");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName("PreviewBrowser");
    // Links lead to other local pages at most; nothing is fetched from the net.
    m_browser->setOpenExternalLinks(false);
    layout->addWidget(m_browser);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("PreviewScrollBox");
    m_image = new QLabel;
    m_image->setObjectName("PreviewImage");
    // The scroll area owns the label from here on and, not being set to resize its widget, leaves
    // the label's size to Preview.
    m_scroll->setWidget(m_image);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_scroll);

    m_logo = new QWidget(this);
    m_logo->setObjectName("LogoPanel");
    auto* ll = new QVBoxLayout(m_logo);
    ll->setContentsMargins(4, 4, 4, 4);
    m_error = new QLabel(m_logo);
    m_error->setObjectName("PreviewErrorLabel");
    m_error->setWordWrap(true);
    m_error->hide();
    ll->addWidget(m_error);
    auto* heading = new QLabel("Supported formats:", m_logo);
    ll->addWidget(heading);
    m_list = new QPlainTextEdit(m_logo);
    m_list->setObjectName("PreviewListMemo");
    m_list->setReadOnly(true);
    m_list->setPlainText(ViewRules::PreviewFormatLines().join('\n'));
    ll->addWidget(m_list, 1);
    layout->addWidget(m_logo);

    ShowOnly(m_logo);
}

void TPreviewPane::ShowOnly(QWidget* w)
{
    m_browser->setVisible(w == m_browser);
    m_scroll->setVisible(w == m_scroll);
    m_logo->setVisible(w == m_logo);
}

void TPreviewPane::Preview(const QString& path)
{
    if (path.isEmpty()) {
        m_scroll->hide();
        m_browser->hide();
        m_logo->show();
        return;
    }
    if (path == m_last)
        return;
    // Set before the load, so a picture that cannot be read is not tried again while its path
    // stays the same.
    m_last = path;
    ++m_loads;
    m_error->hide();
    switch (ViewRules::PreviewKind(path)) {
    case ViewRules::pkBrowser: {
        ShowOnly(m_browser);
        const QString ext = ViewRules::UpperExtension(path);
        if (ext == ".HTM" || ext == ".HTML" || ext == ".SHTML") {
            // Loaded by address, not as text, so relative links and pictures in the page are found
            // beside the file.
            m_browser->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
        } else if (ext == ".SWF") {
            m_browser->setHtml("<p>" + QFileInfo(path).fileName().toHtmlEscaped()
                               + "</p><p>Flash movies cannot be played here.</p>");
        } else {
            // A picture shown as a page holding just that picture.
            m_browser->setSearchPaths({QFileInfo(path).absolutePath()});
            m_browser->setHtml("<img src=\"" + QUrl::fromLocalFile(path).toString().toHtmlEscaped() + "\">");
        }
        break;
    }
    case ViewRules::pkPicture: {
        ShowOnly(m_scroll);
        QImageReader reader(path);
        const QImage img = reader.read();
        if (img.isNull()) {
            // The old picture is dropped and its label shrunk, then the panel takes over with the
            // reader's reason above the format list.
            m_image->clear();
            m_image->resize(0, 0);
            ShowOnly(m_logo);
            m_error->setText("Can't show \"" + QFileInfo(path).fileName() + "\": " + reader.errorString());
            m_error->show();
            break;
        }
        m_image->setPixmap(QPixmap::fromImage(img));
        // Without this the label would keep the previous picture's size and cut off or pad the new
        // one.
        m_image->resize(img.size());
        break;
    }
    case ViewRules::pkFormatList:
        ShowOnly(m_logo);
        break;
    }
}
