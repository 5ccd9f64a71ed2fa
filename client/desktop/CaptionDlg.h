#pragma once

// The drop window: a small borderless always-on-top window shaped like its
// picture. It shows whether a session is open, moves when dragged, brings the
// main window forward when pressed, and offers a small menu. While connected
// it accepts files dropped on it from a file manager and uploads them into
// the current remote folder through the session host's transfer contract.

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QUrl>
#include <QWidget>

#include <functional>

class ISessionHost;
class QLabel;
class QMenu;

class TCaptionDlg : public QWidget {
    Q_OBJECT
public:
    explicit TCaptionDlg(QWidget* parent = nullptr);

    // The session whose engine the drops go through (the main window).
    void SetHost(ISessionHost* host) { m_host = host; }

    // Swaps the picture, shapes the window again and registers the drop
    // target (connected) or unregisters it.
    void SetConnected(bool connected);
    bool Connected() const { return m_connected; }
    // Default of the saved place: 40 pixels in from the right edge of the
    // screen, 100 up from its bottom.
    QPoint DefaultPosition() const;

    // The visible outline of a picture: runs of pixels whose colour differs
    // from the bottom-right pixel, row by row. A null picture or one that is
    // all background gives an empty region.
    static QRegion ShapeOf(const QImage& picture);
    // The two looks, 41 x 41: Image1 (disconnected) and Image2 (connected).
    static QPixmap Picture(bool connected);

    // Uploads dropped items into the current remote folder: files and folder
    // trees, in the order given, the apply-to-all answer carried from one to
    // the next. Does nothing while not connected or while the engine is busy;
    // addresses that are not local files are refused with a message.
    void DropFileTarget1Drop(const QList<QUrl>& urls);

    std::function<void()> OnShowMain;
    std::function<void()> OnShowScheduler;
    std::function<void()> OnHideScheduler;
    std::function<void()> OnOptions;
    std::function<void()> OnHelp;
    std::function<void()> OnAbout;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void FormCreate();
    void ShapeToPicture();
    bool Wanted(const QDropEvent* e) const;

    ISessionHost* m_host = nullptr;
    QLabel* m_image1;
    QLabel* m_image2;
    QLabel* m_shapedForm;
    QMenu* m_popupMenu1;
    bool m_connected = false;
    bool m_dragging = false;
    QPoint m_dragPoint;
};
