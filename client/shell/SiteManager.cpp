#include "SiteManager.h"

#include "ConnectForm.h"
#include "FormFields.h"
#include "Prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTreeView>

namespace {
constexpr int InfoRole = Qt::UserRole + 1;
const QString ErrorCaption = "Error!";

} // namespace

TSiteManager::TSiteManager(QTreeView& tree, TConnectForm& connectForm, QObject* parent)
    : QObject(parent)
    , m_model(new QStandardItemModel(this))
    , m_tree(tree)
    , m_connectForm(connectForm)
{
    m_tree.setModel(m_model);
    m_tree.setHeaderHidden(true);
    m_tree.setIndentation(24);
    m_tree.setRootIsDecorated(false);
    m_tree.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree.setExpandsOnDoubleClick(true);
    connect(m_tree.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) { m_tree.expand(i); });
}

bool TSiteManager::IsServer(const QStandardItem* item)
{
    return item && item->data(InfoRole).isValid();
}

TServerInfo TSiteManager::Info(const QStandardItem* item)
{
    return item ? item->data(InfoRole).value<TServerInfo>() : TServerInfo{};
}

QStandardItem* TSiteManager::AppendFolder(const QString& caption)
{
    auto* item = new QStandardItem(QApplication::style()->standardIcon(QStyle::SP_DirIcon), caption);
    item->setEditable(false);
    m_model->appendRow(item);
    return item;
}

QStandardItem* TSiteManager::AppendServer(QStandardItem* parent, const TServerInfo& info)
{
    auto* item = new QStandardItem(QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon), info.Caption);
    item->setEditable(false);
    item->setData(QVariant::fromValue(info), InfoRole);
    if (parent)
        parent->appendRow(item);
    else
        m_model->appendRow(item);
    return item;
}

void TSiteManager::SetNodes(const std::vector<TServerNode>& nodes)
{
    m_model->clear();
    for (const TServerNode& top : nodes) {
        if (top.IsServer) {
            AppendServer(nullptr, top.Info);
            continue;
        }
        QStandardItem* folder = AppendFolder(top.Caption);
        for (const TServerNode& child : top.Children)
            AppendServer(folder, child.Info);
    }
}

std::vector<TServerNode> TSiteManager::Nodes() const
{
    std::vector<TServerNode> out;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QStandardItem* top = m_model->item(r);
        TServerNode node;
        node.Caption = top->text();
        node.IsServer = IsServer(top);
        if (node.IsServer) {
            node.Info = Info(top);
            node.Info.Caption = top->text();
        }
        for (int c = 0; c < top->rowCount(); ++c) {
            TServerNode child;
            child.IsServer = true;
            child.Info = Info(top->child(c));
            child.Info.Caption = top->child(c)->text();
            child.Caption = child.Info.Caption;
            node.Children.push_back(child);
        }
        out.push_back(node);
    }
    return out;
}

void TSiteManager::LoadServers(const QString& path) { SetNodes(ServersFile::Load(path)); }

bool TSiteManager::SaveServers(const QString& path) const { return ServersFile::Save(path, Nodes()); }

QStandardItem* TSiteManager::Selected() const
{
    const QModelIndex i = m_tree.currentIndex();
    return i.isValid() ? m_model->itemFromIndex(i) : nullptr;
}

void TSiteManager::Select(QStandardItem* item)
{
    if (item)
        m_tree.setCurrentIndex(item->index());
}

QStringList TSiteManager::FolderCaptions() const
{
    QStringList out;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (!IsServer(m_model->item(r)))
            out << m_model->item(r)->text();
    return out;
}

QStandardItem* TSiteManager::FindServer(const QString& folder, const QString& server) const
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStandardItem* top = m_model->item(r);
        if (top->text() != folder)
            continue;
        for (int c = 0; c < top->rowCount(); ++c)
            if (top->child(c)->text() == server)
                return top->child(c);
    }
    return nullptr;
}

void TSiteManager::ShowServerInDialog(const TServerInfo& info)
{
    QObject& f = m_connectForm;
    SetFieldText(&f, "EditCaption", info.Caption);
    SetFieldText(&f, "HostEdit", info.HostName);
    SetFieldText(&f, "NameEdit", info.UserName);
    SetFieldText(&f, "PassEdit", info.Password);
    SetFieldText(&f, "RemoteDirEdit", info.RemoteDir);
    SetFieldText(&f, "PortEdit", info.Port);
    SetFieldChecked(&f, info.NameCase == 0 ? "NoCaseButton" : info.NameCase == 1 ? "UpperCaseButton" : "LowerCaseButton",
               true);
    SetFieldChecked(&f, info.TransferType == 0 ? "AutoButton" : info.TransferType == 1 ? "BinaryButton" : "ASCIIButton",
               true);
    SetFieldChecked(&f, "PassiveCheckBox", info.Passive);
    SetFieldChecked(&f, "MultiThread", info.MultiThreaded);
}

TServerInfo TSiteManager::ReadServerFromDialog() const
{
    QObject& f = m_connectForm;
    TServerInfo info;
    info.Kind = 1;
    info.Caption = FieldText(&f, "EditCaption");
    info.HostName = FieldText(&f, "HostEdit");
    info.UserName = FieldText(&f, "NameEdit");
    info.Password = FieldText(&f, "PassEdit");
    info.RemoteDir = FieldText(&f, "RemoteDirEdit");
    info.Port = FieldText(&f, "PortEdit");
    info.NameCase = FieldChecked(&f, "NoCaseButton") ? 0 : FieldChecked(&f, "UpperCaseButton") ? 1 : 2;
    info.TransferType = FieldChecked(&f, "AutoButton") ? 0 : FieldChecked(&f, "BinaryButton") ? 1 : 2;
    info.Passive = FieldChecked(&f, "PassiveCheckBox");
    info.MultiThreaded = FieldChecked(&f, "MultiThread");
    return info;
}

void TSiteManager::NewFolder()
{
    QString name;
    if (IPrompt::Instance().InputBox("New Folder", "Enter new floder name", name))
        AppendFolder(name);
}

int TSiteManager::ExecConnectForm(const QString& okCaption)
{
    auto* ok = Field<QAbstractButton>(&m_connectForm, "OkButton");
    if (ok)
        ok->setText(okCaption);
    const int r = IPrompt::Instance().ExecModal(m_connectForm);
    if (ok)
        ok->setText("Connect");
    return r;
}

void TSiteManager::AddServer()
{
    QStandardItem* sel = Selected();
    if (!sel) {
        IPrompt::Instance().MessageBox("Have not selected group", ErrorCaption);
        return;
    }
    if (ExecConnectForm("Add") != QDialog::Accepted)
        return;
    TServerInfo info = ReadServerFromDialog();
    info.Kind = 1;
    info.Reserved = 0;
    AppendServerAt(sel, info);
}

QStandardItem* TSiteManager::AppendServerAt(QStandardItem* selected, const TServerInfo& info)
{
    QStandardItem* parent = selected && selected->parent() ? selected->parent() : selected;
    if (IsServer(parent) && !parent->parent())
        parent = nullptr; // a server at the top level: its sibling
    return AppendServer(parent, info);
}

void TSiteManager::EditServer()
{
    QStandardItem* sel = Selected();
    if (!sel) {
        IPrompt::Instance().MessageBox("Have not selected server", ErrorCaption);
        return;
    }
    if (!IsServer(sel))
        return;
    const TServerInfo old = Info(sel);
    ShowServerInDialog(old);
    if (ExecConnectForm("Save") != QDialog::Accepted)
        return;
    TServerInfo info = ReadServerFromDialog();
    info.Kind = old.Kind;
    info.Reserved = old.Reserved;
    sel->setData(QVariant::fromValue(info), InfoRole);
    sel->setText(info.Caption);
}

void TSiteManager::DeleteServer()
{
    QStandardItem* sel = Selected();
    if (!sel) {
        IPrompt::Instance().MessageBox("Have no selected server or folder", ErrorCaption);
        return;
    }
    const QString text = "Do you really want to delete selected server - \"" + sel->text() + "\"";
    if (IPrompt::Instance().MessageBox(text, "Ruz IVE Darezi!", mbOkCancel, miQuestion) != mrOk)
        return;
    if (sel->parent())
        sel->parent()->removeRow(sel->row());
    else
        m_model->removeRow(sel->row());
}

bool TSiteManager::ConnectSelected()
{
    QStandardItem* sel = Selected();
    if (!sel) {
        IPrompt::Instance().MessageBox("Have not selected server", ErrorCaption);
        return false;
    }
    if (!IsServer(sel))
        return false;
    ShowServerInDialog(Info(sel));
    if (OnConnect)
        OnConnect();
    return true;
}
