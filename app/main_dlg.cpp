// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_dlg.h"

#include <thread>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QKeyEvent>
#include <QProgressBar>
#include <QAbstractItemView>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "app/about_dlg.h"
#include "app/disk_list_provider.h"
#include "app/message_box.h"
#include "app/settings_dlg.h"
#include "job/disk_list.h"
#include "platform/disk_namespace.h"
#include "res/resource.h"

namespace kelvorn {

namespace {

constexpr int kProgressSteps = 1000;
const QRect kProgressRect(7, 58, 221, 10);  // dialog units: under the status line
const QRect kIdentityRect(66, 22, 162, 10);  // under the disk list: the selected disk's identity in full

// Keeps a control readable while the window is disabled during a run.
void keep_readable_when_disabled(QWidget* w) {
  QPalette palette = w->palette();
  for (int role = 0; role < QPalette::NColorRoles; ++role) {
    const auto r = static_cast<QPalette::ColorRole>(role);
    palette.setColor(QPalette::Disabled, r, palette.color(QPalette::Active, r));
  }
  w->setPalette(palette);
}

// The buttons' mnemonics (Alt + the underlined letter).
void add_mnemonics(CMainDlg& dlg) {
  const std::pair<int, const char*> texts[] = {{res::IDC_SHOW_ALL, "&Show All"},
                                               {res::IDC_FORMAT, "&Format"},
                                               {res::IDC_SETTINGS, "Se&ttings..."},
                                               {res::IDCANCEL, "E&xit"}};
  for (const auto& [id, text] : texts) dlg.control_as<QPushButton>(id)->setText(QString::fromUtf8(text));
}

}  // namespace

CMainDlg::CMainDlg(SettingsStore& store, QWidget* parent, DiskListProvider* disks)
    : TemplateDialog(res::IDD_MAIN, parent), icon(program_icon()), store_(store), disks_(disks) {
  disk_list = control_as<QComboBox>(res::IDC_DISK_LIST);
  plan = load_plan(store_);
  if (!disks_) disks_ = new SystemDiskListProvider(this);
  connect(disks_, &DiskListProvider::changed, this, [this] { refresh_disk_list(); });
  add_mnemonics(*this);
  progress = new QProgressBar(this);
  progress->setGeometry(map_dialog_rect(kProgressRect));
  progress->setRange(0, kProgressSteps);
  progress->setTextVisible(true);
  progress->hide();
  keep_readable_when_disabled(progress);
  keep_readable_when_disabled(control(res::IDC_STATUS));
  // The list is narrow: the identity of the chosen disk is spelled out below it.
  identity_ = new QLabel(this);
  identity_->setTextFormat(Qt::PlainText);
  identity_->setGeometry(map_dialog_rect(kIdentityRect));
  connect(disk_list, &QComboBox::currentIndexChanged, this, [this](int index) {
    const bool listed = index >= 0 && static_cast<std::size_t>(index) < listed_.size();
    const DiskListEntry* entry = listed ? &listed_[static_cast<std::size_t>(index)] : nullptr;
    identity_->setText(entry ? QString::fromStdString(disk_identity_text(entry->identity, entry->removable)) : "");
  });
  connect(control_as<QPushButton>(res::IDC_SHOW_ALL), &QPushButton::clicked, this, [this] { OnShowAll(); });
  connect(control_as<QPushButton>(res::IDC_FORMAT), &QPushButton::clicked, this, [this] { OnFormat(); });
  connect(control_as<QPushButton>(res::IDC_SETTINGS), &QPushButton::clicked, this, [this] { OnSettings(); });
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
  const QString about = QString::fromStdString(res::load_string(res::IDS_ABOUTBOX));
  if (about.isEmpty() || job_running_) return;
  QMenu menu(this);
  menu.addAction(about, this, [this] { OnSysCommand(res::IDM_ABOUTBOX); });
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
  if (job_running_) return;
  TemplateDialog::reject();
}

void CMainDlg::fill_disk_list(bool all) {
  WaitCursor wait;
  fill_from(disks_->disks(), all);
}

void CMainDlg::fill_from(const std::vector<DiskListEntry>& disks, bool all) {
  int chosen = -1;
  listed_ = listed_disks(disks, all, &chosen);
  disk_list->clear();
  for (const DiskListEntry& entry : listed_) disk_list->addItem(QString::fromStdString(entry.text), entry.drive_number);
  // The open list is as wide as its longest text.
  disk_list->view()->setMinimumWidth(disk_list->view()->sizeHintForColumn(0) + 8);
  disk_list->setCurrentIndex(chosen);
}

void CMainDlg::refresh_disk_list() {
  if (job_running_) {
    refresh_pending_ = true;
    return;
  }
  refresh_pending_ = false;
  const int index = disk_list->currentIndex();
  const bool had_selection = index >= 0 && static_cast<std::size_t>(index) < listed_.size();
  const DiskListEntry selected = had_selection ? listed_[static_cast<std::size_t>(index)] : DiskListEntry{};
  fill_from(disks_->disks(), show_all_);
  // Without a selection before, the list chooses as when it was first made.
  if (!had_selection) return;
  int keep = -1;
  for (std::size_t i = 0; i < listed_.size(); ++i) {
    if (same_disk(listed_[i], selected)) keep = static_cast<int>(i);
  }
  disk_list->setCurrentIndex(keep);
}

void CMainDlg::OnShowAll() {
  if (!ask_yes_no(this, "Only removable disks are shown in the list.\r\n\r\nDo you really want to list all disks ?"))
    return;
  fill_disk_list(true);
  show_all_ = true;
  show_item(res::IDC_SHOW_ALL, false);
  // The list holds every disk now, not only sticks.
  for (QLabel* caption : findChildren<QLabel*>()) {
    if (caption->text() == QStringLiteral("Select USB Stick:")) caption->setText(QStringLiteral("Select Disk:"));
  }
}

void CMainDlg::OnSettings() {
  CSettingsDlg dlg(1, this);
  dlg.m_nCount = plan.count;
  dlg.m_bDifferentSizes = plan.different_sizes ? 1 : 0;
  for (int r = 0; r < kMaxPartitions; ++r) {
    dlg.m_nType[r] = plan.types[r];
    dlg.m_strLabel[r] = QString::fromStdString(plan.labels[r]);
  }
  if (dlg.exec() != QDialog::Accepted) return;
  PartitionPlan edited = plan;
  edited.count = dlg.m_nCount;
  edited.different_sizes = dlg.m_bDifferentSizes == 1;
  for (int r = 0; r < kMaxPartitions; ++r) {
    edited.types[r] = dlg.m_nType[r];
    edited.labels[r] = dlg.m_strLabel[r].toStdString();
  }
  // A plan the store did not take is not taken either: the old one stays.
  std::string failure;
  if (store_plan(store_, edited, &failure)) {
    plan = edited;
  } else {
    show_ok_box(this, failure);
  }
}

void CMainDlg::OnFormat() {
  if (job_running_) return;
  int index = disk_list->currentIndex();
  if (index >= 0 && !still_there(listed_[static_cast<std::size_t>(index)])) return;
  job_running_ = true;
  if (index < 0) {
    run_format_job(*this, plan, std::nullopt, job);
  } else {
    // The run formats the disk the user picked from the list, even when disks
    // were plugged in or pulled since the list was made and the number now
    // names another one (then the disk is gone: "can't open device").
    run_disk_ = listed_[static_cast<std::size_t>(index)];
    const int selection = run_disk_.drive_number;
    const std::string& device = run_disk_.kernel_name;
    run_format_job(*this, plan, device.empty() ? drive_target(selection) : pinned_target(selection, device), job);
  }
  job_running_ = false;
  progress->hide();
  if (refresh_pending_) refresh_disk_list();
}

bool CMainDlg::still_there(const DiskListEntry& entry) {
  std::vector<DiskListEntry> now = disks_->disks();
  for (const DiskListEntry& disk : now) {
    if (same_disk(disk, entry)) return true;
  }
  show_ok_box(this, entry.text + " is no longer there: it was removed after the list was made.");
  fill_from(now, show_all_);
  return false;
}

// --- the window the format job works through ---

void CMainDlg::on_gui_thread(const std::function<void()>& work) {
  if (QThread::currentThread() == thread()) {
    work();
    return;
  }
  // From the worker: the call waits until the GUI thread has run it, so texts
  // and boxes appear in the order the worker made them, and a message box holds
  // the worker until it is closed.
  QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

void CMainDlg::begin_wait_cursor() {
  on_gui_thread([] { kelvorn::begin_wait_cursor(); });
}

void CMainDlg::end_wait_cursor() {
  on_gui_thread([] { kelvorn::end_wait_cursor(); });
}

void CMainDlg::show_message(const std::string& text, MessageIcon box_icon) {
  on_gui_thread([&] { show_ok_box(this, text, box_icon); });
}

void CMainDlg::set_status(const std::string& text) {
  on_gui_thread([&] { set_item_text(res::IDC_STATUS, QString::fromStdString(text)); });
}

bool CMainDlg::ask_question(const std::string& text) {
  bool yes = false;
  on_gui_thread([&] { yes = ask_yes_no(this, text); });
  return yes;
}

bool CMainDlg::confirm_format(const std::string& warning, bool removable) {
  const std::string identity = disk_identity_text(run_disk_.identity, removable);
  BoxRequest request{warning, MessageIcon::Question, BoxButtons::YesNo};
  if (!identity.empty()) request.text += "\r\n\r\n" + identity;
  if (!removable) {
    // A disk that is not removable may hold the system: the warning icon, and
    // Enter answers No.
    request.text += "\r\n\r\nThis disk is not removable: it may hold the system or other data you need.";
    request.icon = MessageIcon::Warning;
    request.default_button = BoxAnswer::No;
  }
  bool yes = false;
  on_gui_thread([&] { yes = message_box(this, request) == BoxAnswer::Yes; });
  return yes;
}

bool CMainDlg::edit_sizes(SizesRequest& request) {
  bool ok = false;
  on_gui_thread([&] {
    CSettingsDlg dlg(0, this);
    dlg.m_nCount = request.count;
    dlg.m_nBytesPerCylinder = request.bytes_per_cylinder;
    for (int r = 0; r < kMaxPartitions; ++r) {
      dlg.m_nType[r] = request.types[r];
      dlg.m_strLabel[r] = QString::fromStdString(request.labels[r]);
      dlg.m_nSize[r] = request.sizes[r];
    }
    if (dlg.exec() != QDialog::Accepted) return;
    for (int r = 0; r < kMaxPartitions; ++r) {
      request.sizes[r] = dlg.m_nSize[r];
      request.types[r] = dlg.m_nType[r];
      request.labels[r] = dlg.m_strLabel[r].toStdString();
    }
    ok = true;
  });
  return ok;
}

void CMainDlg::enable_window(bool enabled) {
  on_gui_thread([&] { setEnabled(enabled); });
}

void CMainDlg::partition_started(int index, int count, PartitionType, const std::string&) {
  sent_permille_.store(-1);
  QMetaObject::invokeMethod(this, [this, index, count] { show_progress(index, count, 0.0); }, Qt::QueuedConnection);
}

void CMainDlg::partition_finished(int index, int count, bool formatted) {
  if (!formatted) return;
  QMetaObject::invokeMethod(this, [this, index, count] { show_progress(index, count, 1.0); }, Qt::QueuedConnection);
}

void CMainDlg::step_progress(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return;
  // One update per thousandth of the step at most.
  const int permille = static_cast<int>(std::min<std::uint64_t>(done, total) * kProgressSteps / total);
  if (sent_permille_.exchange(permille) == permille) return;
  QMetaObject::invokeMethod(
      this, [this, permille] { show_progress(progress_index_, progress_count_, permille / double(kProgressSteps)); },
      Qt::QueuedConnection);
}

void CMainDlg::show_progress(int index, int count, double fraction) {
  if (count <= 0 || !job_running_) return;  // figures that arrive after the run are stale
  progress_index_ = index;
  progress_count_ = count;
  progress->setValue(static_cast<int>((index + fraction) * kProgressSteps / count));
  progress->setFormat(QStringLiteral("Partition %1 of %2").arg(index + 1).arg(count));
  progress->show();
}

void CMainDlg::wait_for_worker(const std::atomic<std::int32_t>& worker_result) {
  // The worker's texts and boxes arrive as queued calls: serve events until it
  // has set its result, looking at the result every few milliseconds.
  if (worker_result.load() != 0) return;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (worker_result.load() != 0) loop.quit();
  });
  poll.start();
  loop.exec();
}

void CMainDlg::run_off_window(const std::function<void()>& step) {
  // The window repaints and shows the status meanwhile, but takes no input.
  const bool was_enabled = isEnabled();
  setEnabled(false);
  std::atomic<std::int32_t> done{0};
  std::thread helper([&] {
    step();
    done.store(1);
  });
  wait_for_worker(done);
  helper.join();
  setEnabled(was_enabled);
}

}  // namespace kelvorn
