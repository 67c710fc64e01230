// The driver's own tests: a whole machine whose padfilter is the copy
// linked into the test program, so that a test can also call its routines
// and read its state directly.
#pragma once

#include "padfilter.h"

#include <string>
#include <vector>

#include "machine_fixture.h"
#include "simregistry.h"

namespace testsupport {

class DriverTest : public MachineTest {
 public:
  DriverTest() { options_.PadfilterEntry = DriverEntry; }

  ControlExtension *Control() { return TheControlExtension(); }
  DeviceSlot &Entry(UCHAR slot) { return Control()->Table.Entries[slot]; }
  PadContext *ContextAt(UCHAR slot) { return Entry(slot).Context; }

  machine::Machine::Stack *Stack() {
    if (stack_ == nullptr) stack_ = pc_->Plug("PointerPort0");
    return stack_;
  }
  padport::Device *Arrive(USHORT code, UCHAR port = 0, USHORT firmware = 0, USHORT subOp = 0) {
    return pc_->Arrive(Stack(), {code, port, firmware, subOp});
  }
  void Suspend(padport::Device *d) {
    Stack()->Port->Suspend(d);
    ntsim::RunUntilIdle();
  }
  void Remove(padport::Device *d) {
    Stack()->Port->Remove(d);
    ntsim::RunUntilIdle();
  }
  void ArriveAgain(padport::Device *d) {
    Stack()->Port->ArriveAgain(d);
    ntsim::RunUntilIdle();
  }

  // A user program's process; the hive of its user exists.
  PEPROCESS UserProcess(const std::string &sid) {
    ntsim::registry::CreateKey(ntsim::registry::UserHive(sid));
    return ntsim::CreateProcess("user.exe", sid);
  }
  static std::string DeviceKey(const std::string &sid, const std::string &name) {
    return ntsim::registry::UserHive(sid) + "\\Software\\Velmor\\Tactra\\" + name;
  }
  static std::string ServiceParameters() {
    return ntsim::registry::ServicesKey() + "\\PADFILTER\\Parameters";
  }

 private:
  machine::Machine::Stack *stack_ = nullptr;
};

}  // namespace testsupport
