#pragma once

// The drop window: a small borderless always-on-top window shaped like its
// picture. It shows whether a session is open, moves when dragged, brings the
// main window forward when pressed, and offers a small menu. While connected
// it accepts files dropped on it.

#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;

class TCaptionDlg : public QWidget {
    Q_OBJECT
public:
    explicit TCaptionDlg(QWidget* parent = nullptr);

    // Swaps the picture and turns the drop target on or off.
    void SetConnected(bool connected);
    bool Connected() const { return m_connected; }
    // Default place: at the right edge of the screen, near its bottom.
    QPoint DefaultPosition() const;

    // The visible outline of a picture: runs of pixels whose colour differs
    // from the bottom-right pixel, row by row.
    static QRegion ShapeOf(const QImage& picture);

    std::function<void()> OnShowMain;
    std::function<void()> OnShowScheduler;
    std::function<void()> OnHideScheduler;
    std::function<void()> OnOptions;
    std::function<void()> OnHelp;
    std::function<void()> OnAbout;
    std::function<void(const QStringList& files)> OnFilesDropped;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void ShapeToPicture();
    static QPixmap Picture(bool connected);

    QLabel* m_shapedForm;
    QMenu* m_popupMenu1;
    bool m_connected = false;
    bool m_dragging = false;
    QPoint m_dragPoint;
};
