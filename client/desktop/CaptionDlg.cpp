#include "CaptionDlg.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>

namespace {
constexpr int Side = 41;
}

TCaptionDlg::TCaptionDlg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_shapedForm(new QLabel(this))
    , m_popupMenu1(new QMenu(this))
{
    setObjectName("CaptionDlg");
    setWindowTitle("Ruz IVE Darezi");
    setToolTip("Drag&Drop files from Windows Explorer \r  on me and I shall upload it to server");
    m_shapedForm->setObjectName("ShapedForm");
    m_shapedForm->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_popupMenu1->setObjectName("PopupMenu1");
    auto add = [this](const QString& text, std::function<void()> TCaptionDlg::*cb) {
        m_popupMenu1->addAction(text, this, [this, cb] {
            if (this->*cb)
                (this->*cb)();
        });
    };
    add("Show FTP Scheduler", &TCaptionDlg::OnShowScheduler);
    add("Hide FTP Scheduler", &TCaptionDlg::OnHideScheduler);
    m_popupMenu1->addSeparator();
    add("Options", &TCaptionDlg::OnOptions);
    add("How to use", &TCaptionDlg::OnHelp);
    add("About", &TCaptionDlg::OnAbout);
    SetConnected(false);
    move(DefaultPosition());
}

QPixmap TCaptionDlg::Picture(bool connected)
{
    QPixmap pm(Side, Side);
    pm.fill(Qt::white); // the bottom-right pixel: the background left out of the shape
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(connected ? QColor(40, 160, 60) : QColor(150, 150, 150));
    p.drawEllipse(1, 1, Side - 3, Side - 3);
    p.setPen(QPen(Qt::white, 3));
    // An upward arrow: drop here to upload.
    p.drawLine(Side / 2, 10, Side / 2, Side - 10);
    p.drawLine(Side / 2, 10, Side / 2 - 7, 17);
    p.drawLine(Side / 2, 10, Side / 2 + 7, 17);
    return pm;
}

QRegion TCaptionDlg::ShapeOf(const QImage& picture)
{
    QRegion region;
    if (picture.isNull())
        return region;
    const QRgb background = picture.pixel(picture.width() - 1, picture.height() - 1);
    for (int y = 0; y < picture.height(); ++y) {
        int start = -1;
        for (int x = 0; x < picture.width(); ++x) {
            const bool inside = picture.pixel(x, y) != background;
            if (inside && start < 0)
                start = x;
            else if (!inside && start >= 0) {
                region += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
        if (start >= 0)
            region += QRect(start, y, picture.width() - start, 1);
    }
    return region;
}

void TCaptionDlg::ShapeToPicture()
{
    const QPixmap pm = m_shapedForm->pixmap();
    if (pm.isNull())
        return;
    m_shapedForm->setGeometry(0, 0, pm.width(), pm.height());
    setFixedSize(pm.width(), pm.height());
    setMask(ShapeOf(pm.toImage()));
}

void TCaptionDlg::SetConnected(bool connected)
{
    m_connected = connected;
    m_shapedForm->setPixmap(Picture(connected));
    ShapeToPicture();
    setAcceptDrops(connected);
}

QPoint TCaptionDlg::DefaultPosition() const
{
    const QScreen* s = QGuiApplication::primaryScreen();
    const QRect r = s ? s->geometry() : QRect(0, 0, 1024, 768);
    return QPoint(r.width() - width() - 40, r.height() - height() - 100);
}

void TCaptionDlg::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (OnShowMain)
        OnShowMain();
    m_dragging = true;
    m_dragPoint = e->globalPosition().toPoint();
}

void TCaptionDlg::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_dragging)
        return;
    const QPoint now = e->globalPosition().toPoint();
    move(pos() + (now - m_dragPoint));
    m_dragPoint = now;
}

void TCaptionDlg::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_dragging = false;
}

void TCaptionDlg::contextMenuEvent(QContextMenuEvent* e) { m_popupMenu1->popup(e->globalPos()); }

void TCaptionDlg::dragEnterEvent(QDragEnterEvent* e)
{
    if (m_connected && e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TCaptionDlg::dropEvent(QDropEvent* e)
{
    QStringList files;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile())
            files << u.toLocalFile();
    if (!files.isEmpty() && OnFilesDropped)
        OnFilesDropped(files);
    e->acceptProposedAction();
}
