// A settings store that passes every read and write on to another and tells its owner how each
// write went, whichever operation of the calculator saved: the hosts report failures from here.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "state/settings_store.h"

namespace kalvoro {

class ObservedSettingsStore : public SettingsStore {
 public:
  using WriteObserver = std::function<void(const SettingsWriteResult&)>;

  ObservedSettingsStore(SettingsStore& store, WriteObserver observer)
      : store_(store), observer_(std::move(observer)) {}

  SettingsReadResult Read() override { return store_.Read(); }
  SettingsWriteResult Write(const std::string& bytes) override {
    SettingsWriteResult result = store_.Write(bytes);
    observer_(result);
    return result;
  }
  SettingsWriteResult WriteMerging(const std::string& bytes, const SettingsMerge& merge) override {
    SettingsWriteResult result = store_.WriteMerging(bytes, merge);
    observer_(result);
    return result;
  }
  void KeepAsideBeforeNextWrite() override { store_.KeepAsideBeforeNextWrite(); }

 private:
  SettingsStore& store_;
  WriteObserver observer_;
};

}  // namespace kalvoro
