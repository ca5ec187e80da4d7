// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/app_test_support.h"

#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <cstdlib>
#include <filesystem>

namespace kelvorn::test {
namespace {

// One application for the whole program, on the offscreen platform unless the
// environment asks for another. The user's own configuration is never touched:
// the configuration folder points into the temp folder.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Both variables must be set before QApplication is built, which picks its platform then. The
    // last argument 0 keeps a value already set; the 1 below overwrites it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string config = (std::filesystem::temp_directory_path() / "kelvorn-test-config").string();
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // QApplication keeps references to argc and argv, so they are static and outlive this
    // function.
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    QApplication::setApplicationDisplayName("Kelvorn");
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

// Registered during static initialisation, before main runs the tests. GoogleTest owns the object
// and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

MessageBoxHandler BoxRecorder::handler() {
  return [this](QWidget*, const BoxRequest& request) { return answer(request); };
}

BoxAnswer BoxRecorder::answer(const BoxRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  boxes_.push_back({request, QThread::currentThread() == QCoreApplication::instance()->thread()});
  const bool choice = !request.extra_button.empty();  // OK or the box's own button
  if (request.buttons == BoxButtons::Ok && !choice) return BoxAnswer::Ok;
  if (answers.empty()) return choice ? BoxAnswer::Ok : default_answer;
  BoxAnswer a = answers.front();
  answers.pop_front();
  return a;
}

// Returns a copy, so the caller can inspect it while further boxes are recorded.
std::vector<BoxRecorder::Box> BoxRecorder::boxes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_;
}

std::vector<std::string> BoxRecorder::texts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const Box& b : boxes_) out.push_back(b.request.text);
  return out;
}

// Forgets the recorded boxes but leaves queued answers in place.
void BoxRecorder::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  boxes_.clear();
}

void show_active(QWidget& window) {
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

void type_and_tab(QWidget* widget, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(widget);
  ASSERT_NE(edit, nullptr);
  edit->setFocus(Qt::TabFocusReason);
  edit->selectAll();
  if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Tab);
}

}  // namespace kelvorn::test
