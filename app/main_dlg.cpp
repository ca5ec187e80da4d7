// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_dlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include "app/about_dlg.h"
#include "app/disk_list_provider.h"
#include "app/message_box.h"
#include "app/settings_dlg.h"
#include "app/translations.h"
#include "res/resource.h"
#include "ui/button_texts.h"

namespace kelvorn {

namespace {

constexpr int kProgressSteps = 1000;
QRect dialog_rect(const res::DialogRect& place) { return QRect(place.x, place.y, place.cx, place.cy); }

// Keeps a control readable while the window is disabled during a run.
void keep_readable_when_disabled(QWidget* w) {
  QPalette palette = w->palette();
  for (int role = 0; role < QPalette::NColorRoles; ++role) {
    const auto r = static_cast<QPalette::ColorRole>(role);
    palette.setColor(QPalette::Disabled, r, palette.color(QPalette::Active, r));
  }
  w->setPalette(palette);
}

// The disks the window lists: the given ones, or those of `disks` (owned by `owner`).
DiskListProvider& provider_or_system(DiskListProvider* given, const DiskSource& disks, QObject* owner) {
  return given ? *given : *new SystemDiskListProvider(disks, {}, owner);
}

}  // namespace

CMainDlg::CMainDlg(SettingsStore& store, const DiskSource& disks, QWidget* parent, DiskListProvider* listed,
                   MessageBoxHandler boxes)
    : TemplateDialog(res::IDD_MAIN, parent),
      MainPresenter(static_cast<MainView&>(*this), store, disks, &provider_or_system(listed, disks, this)),
      icon(program_icon()),
      boxes_(std::move(boxes)) {
  disk_list = control_as<QComboBox>(res::IDC_DISK_LIST);
  connect(static_cast<DiskListProvider*>(&disk_list_source()), &DiskListProvider::changed, this,
          [this] { refresh_disk_list(); });
  for (const ButtonText& button : kMainButtonTexts) set_item_text(button.id, QString::fromUtf8(button.text));
  progress = new QProgressBar(this);
  progress->setGeometry(map_dialog_rect(dialog_rect(res::kMainProgressPlace)));
  progress->setRange(0, kProgressSteps);
  progress->setTextVisible(true);
  progress->hide();
  keep_readable_when_disabled(progress);
  keep_readable_when_disabled(control(res::IDC_STATUS));
  list_caption_ = nullptr;
  for (QLabel* caption : findChildren<QLabel*>()) {
    if (caption->text() == shown(kRemovableCaption)) list_caption_ = caption;
  }
  // The list is narrow: the identity of the chosen disk is spelled out below it.
  identity_ = new QLabel(this);
  identity_->setTextFormat(Qt::PlainText);
  identity_->setGeometry(map_dialog_rect(dialog_rect(res::kMainIdentityPlace)));
  identity_->setWordWrap(true);
  identity_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  connect(disk_list, &QComboBox::currentIndexChanged, this, [this] { show_identity(); });
  disk_list->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(disk_list, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { open_context_menu(disk_list->mapToGlobal(at)); });
  connect(control_as<QPushButton>(res::IDC_SHOW_ALL), &QPushButton::clicked, this, [this] { OnShowAll(); });
  connect(control_as<QPushButton>(res::IDC_FORMAT), &QPushButton::clicked, this, [this] { OnFormat(); });
  connect(control_as<QPushButton>(res::IDC_SETTINGS), &QPushButton::clicked, this, [this] { OnSettings(); });
  connect(control_as<QPushButton>(res::IDC_CHECK_CAPACITY), &QPushButton::clicked, this, [this] { OnCheckCapacity(); });
}

CMainDlg::~CMainDlg() = default;

void CMainDlg::OnInitDialog() {
  setWindowIcon(icon);
  fill_disk_list(false);
  disk_list->setFocus();
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* event) { open_context_menu(event->globalPos()); }

void CMainDlg::keyPressEvent(QKeyEvent* event) {
  // The keyboard's ways to the context menu: the Menu key and Shift+F10, the
  // menu then opening over the focused control.
  const bool shift_f10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
  if (event->key() == Qt::Key_F1 && !job_running()) {
    OnSysCommand(res::IDM_ABOUTBOX);
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
    refresh_disk_list();  // waits for the end of a run
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Menu || shift_f10) {
    QWidget* anchor = focusWidget() ? focusWidget() : this;
    open_context_menu(anchor->mapToGlobal(anchor->rect().center()));
    event->accept();
    return;
  }
  TemplateDialog::keyPressEvent(event);
}

void CMainDlg::open_context_menu(const QPoint& global_pos) {
  // The desktop gives a program no window menu of its own to extend; the
  // About entry lives in the window's context menu instead.
  const QString about = shown(res::load_string(res::IDS_ABOUTBOX));
  if (about.isEmpty() || job_running()) return;
  QMenu menu(this);
  menu.addAction(about, this, [this] { OnSysCommand(res::IDM_ABOUTBOX); });
  // Over the disk list, the menu offers the list's own command too.
  if (disk_list->rect().contains(disk_list->mapFromGlobal(global_pos))) {
    menu.addSeparator();
    QAction* refresh = menu.addAction(shown(kRefreshEntry), this, [this] { refresh_disk_list(); });
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    menu.addAction(shown(kCheckCapacityEntry), this, [this] { OnCheckCapacity(); });
  }
  menu.exec(global_pos);
}

void CMainDlg::OnSysCommand(int id) {
  if ((id & 0xFFF0) == res::IDM_ABOUTBOX) {
    CAboutDlg about(this);
    about.exec();
  }
}

void CMainDlg::reject() {
  // "Exit", Escape and the close box end the program, but never in the middle
  // of a format run: the window is disabled then, and the disk half written.
  if (job_running()) return;
  TemplateDialog::reject();
}

// --- MainView ---

void CMainDlg::show_disks(const std::vector<DiskListEntry>& entries, int selected) {
  disk_list->clear();
  for (const DiskListEntry& entry : entries) {
    const QString text = shown(entry.text);
    disk_list->addItem(text, entry.drive_number);
    disk_list->setItemData(disk_list->count() - 1, text, Qt::ToolTipRole);
  }
  // The open list is as wide as its longest text.
  disk_list->view()->setMinimumWidth(disk_list->view()->sizeHintForColumn(0) + 8);
  disk_list->setCurrentIndex(selected);
  show_identity();  // also for a list that stays empty, where the index does not change
}

void CMainDlg::show_identity() {
  identity_->setText(shown(identity_text(disk_list->currentIndex())));
  disk_list->setToolTip(disk_list->currentText());  // the whole entry, where the closed list clips it
}

int CMainDlg::selected_disk_index() const { return disk_list->currentIndex(); }

void CMainDlg::set_status_text(const std::string& text) { set_item_text(res::IDC_STATUS, QString::fromStdString(text)); }

void CMainDlg::set_list_caption(const std::string& text) {
  if (list_caption_) list_caption_->setText(shown(text));
}

void CMainDlg::set_show_all_text(const std::string& text) { set_item_text(res::IDC_SHOW_ALL, QString::fromUtf8(text)); }

void CMainDlg::enable_format(bool enabled) { enable_item(res::IDC_FORMAT, enabled); }

BoxAnswer CMainDlg::show_box(const BoxRequest& request) { return boxes_(this, shown_box(request)); }

std::unique_ptr<SettingsDialog> CMainDlg::make_settings_dialog(int mode) {
  return std::make_unique<CSettingsDlg>(mode, this, boxes_);
}

void CMainDlg::show_wait_cursor(bool shown) { shown ? kelvorn::begin_wait_cursor() : kelvorn::end_wait_cursor(); }

void CMainDlg::show_progress(int permille, int index, int count) {
  progress->setValue(permille);
  progress->setFormat(shown("Partition " + std::to_string(index + 1) + " of " + std::to_string(count)));
  progress->show();
}

void CMainDlg::hide_progress() { progress->hide(); }

void CMainDlg::run_on_window_thread(std::function<void()> work, bool wait) {
  if (QThread::currentThread() == thread()) {
    work();
    return;
  }
  // From the worker: with `wait`, the call returns once the GUI thread has run
  // it, so texts and boxes appear in the order the worker made them, and a
  // message box holds the worker until it is closed.
  QMetaObject::invokeMethod(this, std::move(work), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void CMainDlg::serve_events_while(const std::function<bool()>& busy) {
  while (busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace kelvorn
