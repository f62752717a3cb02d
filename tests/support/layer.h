// A test's layer of services: every call goes on to the backend below it
// (the system's own services unless one is given) but those the layer
// overrides, and the layer is the installed backend for its lifetime; the
// backend installed before it is put back when it goes.
#pragma once

#include "os/backend.h"
#include "os/posix_backend.h"

namespace vtest {

class Layer : public os::ForwardingBackend {
 public:
  Layer() : Layer(system_) {}
  // Over a backend that must outlive the layer.
  explicit Layer(os::Backend& below) : os::ForwardingBackend(below), previous_(os::InstallBackend(this)) {}
  ~Layer() override { os::InstallBackend(previous_); }
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

 private:
  os::PosixBackend system_;
  os::Backend* previous_;
};

// The system's own services, nothing seen or changed.
class SystemServices : public Layer {
 public:
  bool plainFiles() const override { return true; }
};

}  // namespace vtest
