/*
 * Shows one picture in a scroll area and lets the user save it, print it or ask for its
 * neighbours. ShowLoading, SetPicture and LoadPicture all store into m_picture and then call
 * ApplyViewMode, which lays the label out either fitted to the viewport or at full size. Saving
 * and printing work from m_picture, not from the scaled label, so the view mode does not affect
 * them. Actions are found by object name, and dialogs and message boxes go through IPrompt.
 */
#include "ImageViewerForm.h"

#include "ImageCodecs.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "SaveJPEGForm.h"
#include "ViewRules.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>

namespace {

const QString ErrorCaption = QStringLiteral("Error!");

QImage DrawnPlaceholder()
{
    QImage img(160, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::darkGray);
    // With a one-pixel pen the outline covers one pixel more than the given width and height, so
    // 159 by 59 just fits the 160 by 60 image.
    p.drawRect(0, 0, img.width() - 1, img.height() - 1);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("Loading..."));
    return img;
}

} // namespace

TImageViewerForm::TImageViewerForm(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName("ImageViewerForm");
    setWindowTitle("Image Viewer");
    resize(860, 600);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("PrevScroll");
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_panel = new QWidget;
    m_panel->setObjectName("SmallPreviewPanel");
    m_image = new QLabel(m_panel);
    m_image->setObjectName("PreviewImage");
    m_image->setScaledContents(true);
    m_scroll->setWidget(m_panel);
    // The viewport is watched, not the form, because its size is what the stretched picture is
    // fitted to.
    m_scroll->viewport()->installEventFilter(this);
    setCentralWidget(m_scroll);

    const QStyle* st = style();
    NewAction("SaveImageAction", "Save image", QKeySequence::Save)->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    NewAction("PrintImageAction", "Print image", QKeySequence::Print);
    NewAction("PreviousImageAction", "Previous image", QKeySequence(Qt::Key_PageUp))
        ->setIcon(st->standardIcon(QStyle::SP_ArrowBack));
    NewAction("NextImageAction", "Next image", QKeySequence(Qt::Key_PageDown))
        ->setIcon(st->standardIcon(QStyle::SP_ArrowForward));
    NewAction("StretchImageViewAction", "Stretch image view")->setCheckable(true);
    NewAction("ActualSizeAction", "Actual size")->setCheckable(true);
    NewAction("CloseAction", "Exit", QKeySequence(Qt::Key_Escape))->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    // An action group is exclusive by default, so checking one view mode unchecks the other and
    // Stretched needs to look at only one of them.
    auto* group = new QActionGroup(this);
    group->addAction(Action("StretchImageViewAction"));
    group->addAction(Action("ActualSizeAction"));
    Action("StretchImageViewAction")->setChecked(true);

    connect(Action("SaveImageAction"), &QAction::triggered, this, [this] { SaveImageActionExecute(); });
    connect(Action("PrintImageAction"), &QAction::triggered, this, [this] { PrintImageActionExecute(); });
    // The callback is tested at each click, so it may be set after construction or left empty, in
    // which case the button does nothing.
    connect(Action("PreviousImageAction"), &QAction::triggered, this, [this] {
        if (OnPrevious)
            OnPrevious();
    });
    connect(Action("NextImageAction"), &QAction::triggered, this, [this] {
        if (OnNext)
            OnNext();
    });
    connect(Action("StretchImageViewAction"), &QAction::triggered, this, [this] { ApplyViewMode(); });
    connect(Action("ActualSizeAction"), &QAction::triggered, this, [this] { ApplyViewMode(); });
    connect(Action("CloseAction"), &QAction::triggered, this, [this] { close(); });

    QToolBar* tb = addToolBar("Image");
    tb->setObjectName("ImageToolBar");
    tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const char* n : {"SaveImageAction", "PrintImageAction", "-", "PreviousImageAction", "NextImageAction", "-",
                          "StretchImageViewAction", "ActualSizeAction", "-", "CloseAction"}) {
        if (QString(n) == "-")
            tb->addSeparator();
        else
            tb->addAction(Action(n));
    }
}

TImageViewerForm::~TImageViewerForm() = default;

// The object name is the key by which Action finds the action again, so this has to run before any
// Action call with that name. Adding the action to the form makes its shortcut work apart from the
// toolbar.
QAction* TImageViewerForm::NewAction(const QString& name, const QString& caption, const QKeySequence& key)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    addAction(a);
    return a;
}

// Gives null for an unknown name, and the callers here use the result unchecked, so a renamed
// action must be changed in every place that names it.
QAction* TImageViewerForm::Action(const QString& name) const { return findChild<QAction*>(name); }

// Created on the first JPEG save and then kept, so later saves meet the same form object. The
// viewer is its parent and deletes it.
TSaveJPEGForm& TImageViewerForm::SaveJPEGForm()
{
    if (!m_jpeg)
        m_jpeg = new TSaveJPEGForm(this);
    return *m_jpeg;
}

void TImageViewerForm::Error(const QString& text)
{
    IPrompt::Instance().MessageBox(text, ErrorCaption, mbOk, miError);
}

void TImageViewerForm::ShowLoading()
{
    QImage placeholder(Platform::ReadOnlyProgramFile(QStringLiteral("loading.dat")));
    if (placeholder.isNull())
        placeholder = DrawnPlaceholder();
    // The placeholder takes the place of the previous picture, so Picture returns it until
    // SetPicture or LoadPicture stores another.
    m_picture = placeholder;
    ApplyViewMode();
    // Paints immediately instead of waiting for the event loop, so the placeholder appears even if
    // the caller goes on working without returning to it.
    m_image->repaint();
}

void TImageViewerForm::SetPicture(const QImage& image, const QString& fileName)
{
    m_picture = image;
    m_fileName = fileName;
    ApplyViewMode();
}

bool TImageViewerForm::LoadPicture(const QString& path, const QString& fileName)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a photo taken sideways is shown, saved and
    // printed upright.
    reader.setAutoTransform(true);
    QImage img = reader.read();
    m_fileName = fileName;
    if (img.isNull()) {
        // The old picture is cleared before the message opens, so it does not stay visible under
        // the new file's name.
        m_picture = QImage();
        ApplyViewMode();
        Error("Can't show the picture \"" + fileName + "\": " + reader.errorString());
        return false;
    }
    m_picture = img;
    ApplyViewMode();
    return true;
}

bool TImageViewerForm::Stretched() const { return Action("StretchImageViewAction")->isChecked(); }

void TImageViewerForm::ApplyViewMode()
{
    m_image->setPixmap(QPixmap::fromImage(m_picture));
    const QSize pic = m_picture.size();
    if (Stretched()) {
        // Scroll bars are switched off before the viewport is measured, as a visible bar would
        // take space away from the box the picture is fitted to.
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidgetResizable(true);
        const QSize box = m_scroll->viewport()->size();
        m_panel->resize(box);
        m_image->setGeometry(m_picture.isNull() ? QRect() : ViewRules::StretchRect(pic, box));
    } else {
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_scroll->setWidgetResizable(false);
        m_panel->resize(pic.isValid() ? pic : QSize(0, 0));
        m_image->setGeometry(QRect(QPoint(0, 0), pic));
    }
}

bool TImageViewerForm::eventFilter(QObject* watched, QEvent* e)
{
    // The layout is queued rather than done inside the resize event, so it runs after the scroll
    // area has handled that event and reads the final size. At actual size the layout does not
    // depend on the viewport.
    if (watched == m_scroll->viewport() && e->type() == QEvent::Resize && Stretched())
        QMetaObject::invokeMethod(this, [this] { ApplyViewMode(); }, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, e);
}

bool TImageViewerForm::SaveImageTo(const QString& path)
{
    const QString ext = ViewRules::UpperExtension(path);
    QByteArray bytes;
    if (ext == ".BMP") {
        bytes = ImageCodecs::EncodeBmp(m_picture);
    } else if (ext == ".PNG") {
        bytes = ImageCodecs::EncodePngUp(m_picture);
    } else if (ext == ".JPG" || ext == ".JPEG") {
        TSaveJPEGForm& form = SaveJPEGForm();
        // Cancelling the options is not an error: nothing is written and no message appears.
        if (IPrompt::Instance().ExecModal(form) != QDialog::Accepted)
            return false;
        bytes = ImageCodecs::EncodeJpeg(m_picture, form.Quality(), form.Grayscale(), form.Smoothing());
    } else if (ext == ".GIF") {
        bytes = ImageCodecs::EncodeGif(m_picture);
    } else {
        Error("The picture was not saved: \"" + path + "\" is not a .bmp, .jpg, .jpeg, .gif or .png file.");
        return false;
    }
    // A failed encoder leaves bytes empty, which WriteWhole refuses, so this one message covers
    // both encoding and writing.
    if (!ImageCodecs::WriteWhole(path, bytes)) {
        Error("Could not save the picture to \"" + path + "\".");
        return false;
    }
    return true;
}

void TImageViewerForm::SaveImageActionExecute()
{
    if (m_picture.isNull())
        return;
    QString path = IPrompt::Instance().SaveFileName(
        "Save image", m_fileName,
        "Bitmap files (BMP) (*.bmp);;JPEG files (JPG, JPEG) (*.jpg *.jpeg);;Compuserve images (GIF) (*.gif);;"
        "Portable Network Graphics (PNG) (*.png)");
    if (path.isEmpty())
        return;
    // SaveImageTo picks the format by extension and rejects a name without one, so "shot" is saved
    // as "shot.bmp".
    if (QFileInfo(path).suffix().isEmpty())
        path += ".bmp";
    SaveImageTo(path);
}

void TImageViewerForm::PrintImageActionExecute()
{
    if (m_picture.isNull())
        return;
    QPrinter printer;
    printer.setDocName(m_fileName);
    if (!IPrompt::Instance().PrintSetup(printer, "Print image"))
        return;
    QPainter p;
    if (!p.begin(&printer)) {
        Error("Could not print the picture.");
        return;
    }
    // The rectangle is worked out from the picture size, the printer's resolution and the page
    // size, all in the printer's device units.
    const QRect r = ViewRules::PrintRect(m_picture.size(), printer.logicalDpiX(), printer.logicalDpiY(),
                                         QSize(printer.width(), printer.height()));
    p.drawImage(r, m_picture);
    p.end();
}

void TImageViewerForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect g = main->frameGeometry();
        // Centres the form on the parent's window, frames included: a frame 860 wide over a main
        // window at 100 with width 1200 starts at 100 + 340 / 2 = 270.
        move(g.left() + (g.width() - frameGeometry().width()) / 2, g.top() + (g.height() - frameGeometry().height()) / 2);
    }
    // A picture may have been set while the form was hidden, so it is laid out again against the
    // viewport size at showing.
    ApplyViewMode();
}

void TImageViewerForm::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (OnClosed)
        OnClosed();
}
