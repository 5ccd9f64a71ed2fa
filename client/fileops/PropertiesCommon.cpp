/*
 * Builds the parts a properties window is put together from: size texts, selectable value labels,
 * the commands page and the OK row. The widgets come back without a parent, so the caller must
 * place them in a layout or tab that takes them over. Buttons on the commands page report their
 * command through the close callback, while OK accepts the dialog and reports none.
 */
#include "PropertiesCommon.h"

#include "RemoteListModel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString PropertiesSizeText(qint64 bytes)
{
    return QString::number(bytes) + " Bytes (" + QString::number(RemoteListModel::KiloBytes(bytes)) + " KBytes)";
}

QString PropertiesSizeText(const QString& size)
{
    // Text that does not parse, such as an empty one or a number past 64 bits, comes back
    // untrimmed and unchanged.
    bool ok = false;
    const qint64 v = QStringView(size).trimmed().toLongLong(&ok);
    return ok ? PropertiesSizeText(v) : size;
}

QLabel* PropertiesValueLabel(const char* name)
{
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QPushButton* PropertiesCommandButton(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setMinimumWidth(160);
    return b;
}

QWidget* PropertiesCommandsPage(std::initializer_list<TPropButton> buttons,
                                const std::function<void(TPropCommand)>& close)
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    for (const TPropButton& b : buttons) {
        QPushButton* button = PropertiesCommandButton(b.Name, b.Caption);
        const TPropCommand c = b.Command;
        // The callback and the command are copied because the button outlives both the list and
        // this call.
        QObject::connect(button, &QPushButton::clicked, button, [close, c] { close(c); });
        l->addWidget(button, 0, Qt::AlignLeft);
    }
    l->addStretch();
    return page;
}

QWidget* PropertiesOkRow(QDialog* dlg)
{
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    auto* ok = new QPushButton("OK");
    ok->setObjectName("Button1");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    l->addStretch();
    l->addWidget(ok);
    return row;
}


