// Window classes and windows: creation and its failures, destruction and
// its order, the tree of parents, owners and z-order, window words and
// titles, and the geometry that WindowFromPoint and the rectangles report.
#include <gmock/gmock.h>

#include <cstring>

#include "desktop_fixture.h"

namespace desktest {
namespace {

using ::testing::ElementsAre;

// ---- Creation
// ------------------------------------------------------------------------------------

struct Creation {
  // Everything ProbeProc received, in order, including messages it caused itself.
  std::vector<UINT> Messages;
  // A copy, because the structure that lParam points to is only valid during the message. The
  // pointers inside the copy are not to be followed later, which is why the name is kept as a
  // string of its own.
  CREATESTRUCTA NcCreate{};
  std::string NcCreateName;
  // The title as the window itself reads it during WM_CREATE, which shows whether it was already
  // set by then.
  std::string TitleInCreate;
  LRESULT NcCreateAnswer = -2;  // -2: the default's
  // What ProbeProc returns for WM_CREATE: 0 lets creation go on, -1 refuses the window.
  LRESULT CreateAnswer = 0;
};
// A window procedure has no parameter for test state, so the state is reached through this
// pointer. ProbeProc uses it without a check: it has to be set as long as a probe window can get
// messages.
Creation *g_creation = nullptr;

// Records each message before anything else, copies what the creation messages carry and answers
// them as the test asked. Everything else goes to DefWindowProcA.
LRESULT CALLBACK ProbeProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  g_creation->Messages.push_back(Msg);
  if (Msg == WM_NCCREATE) {
    g_creation->NcCreate = *reinterpret_cast<CREATESTRUCTA *>(lParam);
    g_creation->NcCreateName = g_creation->NcCreate.lpszName;
    // Returning here skips DefWindowProcA, so the default work for WM_NCCREATE is not done.
    if (g_creation->NcCreateAnswer != -2) return g_creation->NcCreateAnswer;
  }
  if (Msg == WM_CREATE) {
    char title[64];
    // Within the same process this sends WM_GETTEXT to the window, so ProbeProc is entered again
    // and WM_GETTEXT is logged right after WM_CREATE.
    GetWindowTextA(hWnd, title, sizeof title);
    g_creation->TitleInCreate = title;
    return g_creation->CreateAnswer;
  }
  return DefWindowProcA(hWnd, Msg, wParam, lParam);
}

// The class belongs to the process of the calling thread, so the tests call this inside a thread
// of the program that needs it. Returns 0 if registration fails; windowExtra reserves bytes in
// each window for SetWindowLongA.
ATOM RegisterProbe(const char *name = "Probe", int windowExtra = 0) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ProbeProc;
  wc.cbWndExtra = windowExtra;
  wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = name;
  return RegisterClassExA(&wc);
}

class CreationTest : public DesktopTest {
 protected:
  // The pointer is set before the test body runs, and so before any probe window exists.
  void SetUp() override {
    DesktopTest::SetUp();
    g_creation = &seen_;
  }
  // The fixture is torn down first, so that a probe window still alive then finds its record in
  // place.
  void TearDown() override {
    DesktopTest::TearDown();
    g_creation = nullptr;
  }
  Creation seen_;
};

TEST_F(CreationTest, NcCreateThenCreateAndTheDefaultTakesTheTitle) {
  PEPROCESS app = Program("agent.exe");
  HWND made = nullptr;
  DWORD tid = 0;
  // A window belongs to the thread that creates it, so the creation has to run on a thread of the
  // program.
  PETHREAD t = Thread(app, [&] {
    tid = GetCurrentThreadId();
    // A failed ASSERT in a lambda leaves only the lambda; made then stays null and the check after
    // the run stops the test.
    ASSERT_NE(RegisterProbe(), 0);
    made = CreateWindowExA(WS_EX_TOOLWINDOW, "Probe", "Magellan MSWHEEL", WS_POPUP, 10, 20, 30, 40,
                           nullptr, nullptr, nullptr, reinterpret_cast<LPVOID>(0x1234));
    // The window would go with its thread, so the thread must not end. It never looks at its queue
    // either, so the searches below have to work without the window's help.
    Sleep(INFINITE);
  });
  ntsim::RunUntilIdle();
  ASSERT_NE(made, nullptr);
  ASSERT_GE(seen_.Messages.size(), 2u);
  EXPECT_EQ(seen_.Messages[0], UINT(WM_NCCREATE));
  EXPECT_EQ(seen_.Messages[1], UINT(WM_CREATE));
  const CREATESTRUCTA &cs = seen_.NcCreate;
  // The creation parameter is passed through as a bare value and is never followed, so any number
  // will do.
  EXPECT_EQ(cs.lpCreateParams, reinterpret_cast<LPVOID>(0x1234));
  EXPECT_EQ(seen_.NcCreateName, "Magellan MSWHEEL");
  EXPECT_EQ((std::vector<int>{cs.x, cs.y, cs.cx, cs.cy}), (std::vector<int>{10, 20, 30, 40}));
  EXPECT_EQ(DWORD(cs.style), DWORD(WS_POPUP));
  EXPECT_EQ(cs.dwExStyle, DWORD(WS_EX_TOOLWINDOW));
  EXPECT_EQ(seen_.TitleInCreate, "Magellan MSWHEEL") << "DefWindowProc's WM_NCCREATE sets it";

  // Any process finds it, by class and title in any case, or by class alone.
  ntsim::ScopedProcess as(Program("mouseprops.exe"));
  EXPECT_EQ(FindWindowA("Probe", "Magellan MSWHEEL"), made);
  EXPECT_EQ(FindWindowA("PROBE", "magellan mswheel"), made);
  EXPECT_EQ(FindWindowA("Probe", nullptr), made);
  EXPECT_EQ(FindWindowA(nullptr, "Magellan MSWHEEL"), made);
  // The whole title has to match; a beginning is not enough.
  EXPECT_EQ(FindWindowA("Probe", "Magellan"), nullptr);
  EXPECT_EQ(FindWindowA("MouseZ", nullptr), nullptr);
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(made, &pid), tid);
  EXPECT_EQ(pid, ntsim::ProcessId(app));
  char name[4];
  // Four bytes hold three characters and the terminator, and the return value leaves the
  // terminator out.
  EXPECT_EQ(GetClassNameA(made, name, sizeof name), 3) << "truncated to the buffer";
  EXPECT_STREQ(name, "Pro");
  RECT r;
  ASSERT_TRUE(GetWindowRect(made, &r));
  // Creation takes position and size, the rectangle gives edges: 10 + 30 = 40 and 20 + 40 = 60.
  EXPECT_EQ(r, Rect(10, 20, 40, 60));
  EXPECT_FALSE(IsWindowVisible(made));
  // The thread sleeps for ever, so only the end of its process can stop it.
  win32sim::TerminateProcessOf(app, 0);
  ntsim::RunUntilIdle();
  EXPECT_TRUE(ntsim::ThreadEnded(t));
}

struct FailCase {
  const char *Name;
  const char *Class;
  DWORD Style;
  // Passes a handle that belongs to no window as parent or owner.
  bool BadParent;
  LRESULT NcCreateAnswer;
  LRESULT CreateAnswer;
  bool Fault;
  DWORD Error;  // kAnyError where the system's own choice is not documented
  // Empty where creation fails before a window exists that could get messages.
  std::vector<UINT> Messages;
  friend void PrintTo(const FailCase &c, std::ostream *os) { *os << c.Name; }
};

constexpr DWORD kAnyError = 0xFFFFFFFF;

class CreationFailureTest : public CreationTest, public ::testing::WithParamInterface<FailCase> {};

// Tries one creation that has to fail and checks that the caller gets null, that the window
// procedure saw just the expected messages and that the process owns no window afterwards.
TEST_P(CreationFailureTest, NoWindowIsLeft) {
  const FailCase &c = GetParam();
  seen_.NcCreateAnswer = c.NcCreateAnswer;
  seen_.CreateAnswer = c.CreateAnswer;
  PEPROCESS other = Program("other.exe");
  // Registered in another process, and run to the end first, so the class exists elsewhere by the
  // time it is looked up.
  Thread(other, [] { RegisterProbe("Elsewhere"); });
  ntsim::RunUntilIdle();
  PEPROCESS app = Program();
  // Starts as something other than null, so a null afterwards must come from the call.
  HWND made = reinterpret_cast<HWND>(1);
  DWORD error = 0;
  Thread(app, [&] {
    RegisterProbe();
    // Injected after the registration, so the fault is there for the window's creation and not for
    // its class.
    if (c.Fault) win32sim::InjectDesktopFault(win32sim::DesktopFault::CreateWindow);
    HWND parent = c.BadParent ? reinterpret_cast<HWND>(0x4444) : nullptr;
    SetLastError(0);
    made =
        CreateWindowExA(0, c.Class, "t", c.Style, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    // Read at once, before another call on this thread can replace it.
    error = GetLastError();
  });
  ntsim::RunUntilIdle();
  EXPECT_EQ(made, nullptr);
  if (c.Error != kAnyError) {
    EXPECT_EQ(error, c.Error);
  }
  EXPECT_EQ(seen_.Messages, c.Messages);
  EXPECT_TRUE(win32sim::WindowsOf(app).empty());
}

// A refusal in WM_NCCREATE is followed by WM_NCDESTROY alone; a refusal in WM_CREATE by WM_DESTROY
// and WM_NCDESTROY. The WM_GETTEXT in the latter list comes from ProbeProc reading its title. No
// message about showing appears there in spite of WS_VISIBLE, since the window is refused first.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreationFailureTest,
    ::testing::Values(
        FailCase{"UnknownClass",
                 "Nowhere",
                 WS_POPUP,
                 false,
                 -2,
                 0,
                 false,
                 ERROR_CANNOT_FIND_WND_CLASS,
                 {}},
        FailCase{"ClassOfAnotherProcess",
                 "Elsewhere",
                 WS_POPUP,
                 false,
                 -2,
                 0,
                 false,
                 ERROR_CANNOT_FIND_WND_CLASS,
                 {}},
        FailCase{"ChildWithoutParent",
                 "Probe",
                 WS_CHILD,
                 false,
                 -2,
                 0,
                 false,
                 ERROR_TLW_WITH_WSCHILD,
                 {}},
        FailCase{"ChildOfNoWindow",
                 "Probe",
                 WS_CHILD,
                 true,
                 -2,
                 0,
                 false,
                 ERROR_INVALID_WINDOW_HANDLE,
                 {}},
        FailCase{"OwnerIsNoWindow",
                 "Probe",
                 WS_POPUP,
                 true,
                 -2,
                 0,
                 false,
                 ERROR_INVALID_WINDOW_HANDLE,
                 {}},
        FailCase{"NcCreateRefuses",
                 "Probe",
                 WS_POPUP,
                 false,
                 FALSE,
                 0,
                 false,
                 kAnyError,
                 {WM_NCCREATE, WM_NCDESTROY}},
        FailCase{"CreateRefuses",
                 "Probe",
                 WS_POPUP | WS_VISIBLE,
                 false,
                 -2,
                 -1,
                 false,
                 kAnyError,
                 {WM_NCCREATE, WM_CREATE, WM_GETTEXT, WM_DESTROY, WM_NCDESTROY}},
        FailCase{
            "InjectedFault", "Probe", WS_POPUP, false, -2, 0, true, ERROR_NOT_ENOUGH_MEMORY, {}}),
    [](const auto &info) { return std::string(info.param.Name); });

// Two programs register the same class name one after the other. The checks at the end go by
// position in atoms and errors, so the first program has to finish before the second starts.
TEST_F(CreationTest, ClassesBelongToTheirProcess) {
  PEPROCESS a = Program("a.exe"), b = Program("b.exe");
  std::vector<ATOM> atoms;
  std::vector<DWORD> errors;
  Thread(a, [&] {
    atoms.push_back(RegisterProbe());
    // Class names ignore case, so this is a second registration of the same class and returns 0.
    atoms.push_back(RegisterProbe("PROBE"));
    errors.push_back(GetLastError());
  });
  ntsim::RunUntilIdle();
  Thread(b, [&] {
    atoms.push_back(RegisterProbe());  // the same name in another program is its own class
    // Found under a third spelling; the window then keeps the class in use for the next check.
    HWND w =
        CreateWindowExA(0, "probe", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    // A class cannot be unregistered while one of its windows exists; after DestroyWindow the same
    // call succeeds.
    EXPECT_FALSE(UnregisterClassA("Probe", nullptr));
    errors.push_back(GetLastError());
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_TRUE(UnregisterClassA("Probe", nullptr));
    EXPECT_FALSE(UnregisterClassA("Probe", nullptr));
    errors.push_back(GetLastError());
    // The older structure has no size field and no small icon, and is registered with
    // RegisterClassA.
    WNDCLASSA plain{};
    plain.lpfnWndProc = ProbeProc;
    plain.lpszClassName = "Plain";
    EXPECT_NE(RegisterClassA(&plain), 0);
    // A class atom names the class as well as its name does.
    HWND byAtom = CreateWindowExA(0, MAKEINTATOM(atoms[0]), "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, nullptr, nullptr);
    EXPECT_EQ(byAtom, nullptr) << "unregistered in this process";
  });
  ntsim::RunUntilIdle();
  ASSERT_EQ(atoms.size(), 3u);
  // Atoms made from strings start at 0xC000; smaller values are integer atoms.
  EXPECT_GE(atoms[0], 0xC000);
  EXPECT_EQ(atoms[1], 0);
  EXPECT_EQ(atoms[2], atoms[0]) << "one atom table for the desktop";
  EXPECT_EQ(errors, (std::vector<DWORD>{ERROR_CLASS_ALREADY_EXISTS, ERROR_CLASS_HAS_WINDOWS,
                                        ERROR_CLASS_DOES_NOT_EXIST}));
  // The thread that registered the class has ended, but the class lives on with its process.
  auto probe = win32sim::InspectClass(a, "PROBE");
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->Style, UINT(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(probe->Proc, &ProbeProc);
  EXPECT_EQ(probe->Icon, LoadIconA(nullptr, IDI_APPLICATION));
  EXPECT_EQ(probe->Cursor, LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(probe->Background, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_FALSE(win32sim::InspectClass(b, "Probe")) << "unregistered there";
}

// ---- Destruction
// -----------------------------------------------------------------------------------

TEST_F(DesktopTest, DestroyReachesOwnedWindowsFirstThenParentBeforeChildren) {
  PEPROCESS app = Program();
  auto main = Window(app, Top("main"));
  HWND p = main->Handle();
  HWND c1 = main->Create(Child(p, "c1", Rect(0, 0, 50, 50)));
  HWND c2 = main->Create(Child(p, "c2", Rect(60, 0, 90, 50)));
  HWND g = main->Create(Child(c1, "g", Rect(0, 0, 10, 10)));
  TestWindow::Options popup = Top("popup", Rect(0, 0, 40, 40), WS_POPUP | WS_VISIBLE);
  popup.Parent = c1;  // owned by c1's top-level window
  HWND o = main->Create(popup);
  // The popup was given the child c1 as parent, but a child cannot own a window, so ownership goes
  // to c1's top-level window.
  ASSERT_EQ(GetWindow(o, GW_OWNER), p);
  bool childAliveInParentsDestroy = false;
  main->On(WM_DESTROY, [&](HWND h, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // The handler runs for every window made through main, so the handle is checked first. Without
    // that, a later WM_DESTROY for a child would overwrite the flag.
    if (h == p) childAliveInParentsDestroy = IsWindow(c1) && IsWindow(g);
    return std::nullopt;
  });
  // Drops the messages from creation, so that only those of the destruction remain.
  main->ClearMessages();
  // A posted message and a timer are still pending when it goes.
  ASSERT_TRUE(main->Run([p] {
    PostMessageA(p, WM_USER + 7, 0, 0);
    SetTimer(p, 1, 100, nullptr);
    DestroyWindow(p);
  }));

  // The owned popup goes completely before its owner begins. WM_DESTROY then runs from the top
  // down, p, c1, g, c2, while WM_NCDESTROY runs from the bottom up: g before c1, and p last of
  // all.
  EXPECT_EQ(Only(*main, {WM_DESTROY, WM_NCDESTROY}), (std::vector<Seen>{{o, WM_DESTROY},
                                                                        {o, WM_NCDESTROY},
                                                                        {p, WM_DESTROY},
                                                                        {c1, WM_DESTROY},
                                                                        {g, WM_DESTROY},
                                                                        {c2, WM_DESTROY},
                                                                        {g, WM_NCDESTROY},
                                                                        {c1, WM_NCDESTROY},
                                                                        {c2, WM_NCDESTROY},
                                                                        {p, WM_NCDESTROY}}));
  EXPECT_TRUE(childAliveInParentsDestroy);
  for (HWND h : {p, c1, c2, g, o}) EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(FindWindowA("TactraTestWindow", "main"), nullptr);
  // Its queue was flushed and its timer killed with it.
  EXPECT_TRUE(main->Messages(WM_USER + 7).empty());
  // A timer of 100 ms that was still alive would fire several times in this span.
  ntsim::Advance(ntsim::Ms(500));
  EXPECT_TRUE(main->Messages(WM_TIMER).empty());
  EXPECT_TRUE(main->Ended()) << "the helper's thread ends with its window";
}

TEST_F(DesktopTest, OnlyTheOwningThreadDestroysAWindow) {
  PEPROCESS app = Program();
  auto w = Window(app, Top("mine"));
  BOOL result = TRUE;
  DWORD error = 0;
  // A second thread of the same process: what counts is the owning thread, not the process.
  Thread(app, [&] {
    result = DestroyWindow(w->Handle());
    error = GetLastError();
  });
  ntsim::RunUntilIdle();
  EXPECT_FALSE(result);
  EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
  ExpectViolation(win32sim::rule::kDestroyedByOtherThread);
  EXPECT_TRUE(IsWindow(w->Handle()));
  // The refusal comes before the window is told anything.
  EXPECT_TRUE(w->Messages(WM_DESTROY).empty());
}

TEST_F(DesktopTest, AProgramsEndTakesItsWindowsWithoutMessages) {
  PEPROCESS app = Program("app.exe");
  PEPROCESS peer = Program("peer.exe");
  auto w = Window(app, Top("doomed"));
  HWND h = w->Handle();
  HWND child = w->Create(Child(h, "kid", Rect(0, 0, 10, 10)));
  // Keeps the thread away from its queue for 10 s, so both the peer's message and the timer have
  // to wait.
  w->On(WM_USER, [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    Sleep(10000);
    return 0;
  });
  ASSERT_TRUE(w->Run([h] { SetTimer(h, 5, 50, nullptr); }));
  PostMessageA(h, WM_USER, 0, 0);
  ntsim::Advance(ntsim::Ms(10));  // busy in its handler
  LRESULT sent = -1;
  LONGLONG answeredAt = -1;
  Thread(peer, [&] {
    sent = SendMessageA(h, WM_USER + 1, 0, 0);
    answeredAt = ntsim::Now();
  });
  ntsim::Advance(ntsim::Ms(10));
  EXPECT_EQ(sent, -1) << "waits for the busy window";
  // Drops what creation and WM_USER left behind; anything found later must have arrived after the
  // process was ended.
  w->ClearMessages();
  win32sim::TerminateProcessOf(app, 3);
  // The handler would sleep for almost 10 s more, so an answer within 100 ms can only come from
  // the end of the process.
  ASSERT_TRUE(RunUntil([&] { return answeredAt >= 0; }, ntsim::Ms(100)));
  EXPECT_EQ(sent, 0);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(FindWindowA(nullptr, "doomed"), nullptr);
  EXPECT_TRUE(win32sim::WindowsOf(app).empty());
  EXPECT_TRUE(w->Messages().empty()) << "a thread that is gone hears nothing";
  // Time for many ticks of the 50 ms timer, had it outlived its window.
  ntsim::Advance(ntsim::Ms(1000));
  EXPECT_TRUE(w->Messages(WM_TIMER).empty());
}

// ---- The tree ----------------------------------------------------------------------------------

BOOL CALLBACK CollectAll(HWND h, LPARAM into) {
  // The enumeration passes its LPARAM on unchanged, here the address of the caller's vector.
  reinterpret_cast<std::vector<HWND> *>(into)->push_back(h);
  return TRUE;
}

// Returns FALSE with the second window, which ends the enumeration early and makes EnumWindows
// itself return FALSE.
BOOL CALLBACK CollectTwo(HWND h, LPARAM into) {
  auto *v = reinterpret_cast<std::vector<HWND> *>(into);
  v->push_back(h);
  return v->size() < 2;
}

// Builds a small tree of children, owned windows and one topmost window, and checks that
// GetWindow, GetParent, GetAncestor, the enumerations and the searches agree on it. The creation
// order matters, since the z-order follows from it.
TEST_F(DesktopTest, ParentsOwnersAndZOrder) {
  PEPROCESS app = Program();
  auto a = Window(app, Top("a"));
  TestWindow::Options topmost = Top("t");
  topmost.ExStyle = WS_EX_TOPMOST;
  auto t = Window(Program("top.exe"), topmost);
  auto b = Window(Program("b.exe"), Top("b"));
  HWND A = a->Handle(), B = b->Handle(), T = t->Handle();
  HWND c1 = a->Create(Child(A, "c1", Rect(0, 0, 10, 10)));
  HWND c2 = a->Create(Child(A, "c2", Rect(0, 0, 10, 10)));
  HWND g = a->Create(Child(c1, "g", Rect(0, 0, 5, 5)));
  TestWindow::Options popup = Top("popup", Rect(0, 0, 5, 5), WS_POPUP);
  // A popup cannot be a child of c2; it ends up owned by A, the top-level window above c2.
  popup.Parent = c2;
  HWND pop = a->Create(popup);
  TestWindow::Options owned = Top("owned", Rect(0, 0, 5, 5), WS_OVERLAPPED);
  owned.Parent = A;
  HWND over = a->Create(owned);

  // New top-level windows go on top, but never above a topmost one.
  EXPECT_THAT(win32sim::TopLevelWindows(), ElementsAre(T, over, pop, B, A));
  EXPECT_EQ(GetWindow(A, GW_HWNDFIRST), T);
  EXPECT_EQ(GetWindow(B, GW_HWNDNEXT), A);
  EXPECT_EQ(GetWindow(B, GW_HWNDPREV), pop);
  EXPECT_EQ(GetWindow(A, GW_HWNDNEXT), nullptr);
  // Top-level windows count as children of the desktop window, so its first child is the topmost
  // one.
  EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), T);
  // Children keep their creation order: the first made is the first found.
  EXPECT_EQ(GetWindow(A, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(c2, GW_HWNDFIRST), c1);
  EXPECT_EQ(GetWindow(c1, GW_CHILD), g);

  // One window with the three ways to look upwards from it, which differ for children, owned
  // popups and owned overlapped windows.
  struct Up {
    HWND Window;
    HWND Parent;  // GetParent
    HWND Owner;   // GW_OWNER
    HWND Root;    // GA_ROOT
  };
  // GetParent gives a popup's owner, as for pop, but null for an owned window without WS_POPUP, as
  // for over. GA_ROOT follows parents only, so an owned window is its own root.
  for (const Up &u : {Up{g, c1, nullptr, A}, Up{c1, A, nullptr, A}, Up{pop, A, A, pop},
                      Up{over, nullptr, A, over}, Up{A, nullptr, nullptr, A}}) {
    EXPECT_EQ(GetParent(u.Window), u.Parent);
    EXPECT_EQ(GetWindow(u.Window, GW_OWNER), u.Owner);
    EXPECT_EQ(GetAncestor(u.Window, GA_ROOT), u.Root);
  }
  // Unlike GA_ROOT, this goes on through owners, from pop to A.
  EXPECT_EQ(GetAncestor(pop, GA_ROOTOWNER), A);
  EXPECT_TRUE(IsChild(A, g));
  // Being owned does not make a window a child.
  EXPECT_FALSE(IsChild(A, pop));

  // Enumeration walks the same order, children depth first.
  std::vector<HWND> seen;
  EXPECT_TRUE(EnumChildWindows(A, CollectAll, LPARAM(&seen)));
  EXPECT_THAT(seen, ElementsAre(c1, g, c2));
  seen.clear();
  EXPECT_FALSE(EnumWindows(CollectTwo, LPARAM(&seen)));
  EXPECT_THAT(seen, ElementsAre(T, over));
  EXPECT_EQ(FindWindowExA(A, nullptr, "TactraTestWindow", nullptr), c1);
  // The search begins after c1, so it finds the next sibling.
  EXPECT_EQ(FindWindowExA(A, c1, nullptr, nullptr), c2);
  EXPECT_EQ(FindWindowExA(A, nullptr, nullptr, "G"), nullptr) << "children of A only";

  // Goes above the ordinary windows but stays below the topmost T. The windows A owns keep their
  // places under it.
  ASSERT_TRUE(SetWindowPos(A, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_THAT(win32sim::TopLevelWindows(), ElementsAre(T, A, over, pop, B));
  // T loses its topmost rank but lands on top of the ordinary windows, so it still comes before A.
  // B then becomes topmost and passes it.
  ASSERT_TRUE(SetWindowPos(T, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  ASSERT_TRUE(SetWindowPos(B, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_THAT(win32sim::TopLevelWindows(), ElementsAre(B, T, A, over, pop));
}

// ---- Window words and titles
// --------------------------------------------------------------------------

TEST_F(CreationTest, WindowWordsAndTitles) {
  PEPROCESS app = Program();
  HWND h = nullptr, child = nullptr;
  PETHREAD owner = Thread(app, [&] {
    // Eight extra bytes hold two LONG values, at offsets 0 and 4. Offset 5 would need bytes up to
    // 9, so it is refused below.
    RegisterProbe("Words", 8);
    h = CreateWindowExA(WS_EX_TOOLWINDOW, "Words", "Title", WS_OVERLAPPED | WS_VSCROLL, 0, 0, 50,
                        50, nullptr, nullptr, nullptr, nullptr);
    child = CreateWindowExA(0, "Words", "", WS_CHILD, 0, 0, 5, 5, h, reinterpret_cast<HMENU>(42),
                            nullptr, nullptr);
    // The loop keeps the thread handling messages, which the title calls made from other threads
    // depend on.
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
  });
  ntsim::RunUntilIdle();
  ASSERT_NE(h, nullptr);
  // An overlapped window always has a caption.
  EXPECT_EQ(DWORD(GetWindowLongA(h, GWL_STYLE)), DWORD(WS_CAPTION | WS_CLIPSIBLINGS | WS_VSCROLL));
  EXPECT_EQ(DWORD(GetWindowLongA(h, GWL_EXSTYLE)), DWORD(WS_EX_TOOLWINDOW));
  // For a child window the menu parameter of CreateWindowExA carries its id.
  EXPECT_EQ(GetWindowLongA(child, GWL_ID), 42);
  // The call returns a LONG, so the handle is cut to the same width before comparing.
  EXPECT_EQ(GetWindowLongA(child, GWL_HWNDPARENT), LONG(ULONG_PTR(h)));
  EXPECT_EQ(GetWindowLongA(h, GWL_WNDPROC), LONG(ULONG_PTR(&ProbeProc)));
  // SetWindowLongA returns the previous value, and a new window's user data is 0.
  EXPECT_EQ(SetWindowLongA(h, GWL_USERDATA, 77), 0);
  EXPECT_EQ(GetWindowLongA(h, GWL_USERDATA), 77);
  EXPECT_EQ(SetWindowLongA(h, 4, 0x12345678), 0);
  EXPECT_EQ(GetWindowLongA(h, 4), 0x12345678);
  // 0 is also a valid stored value, so only the last error shows that the call failed.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongA(h, 5), 0) << "past the 8 extra bytes";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));

  // Another process reads the title directly; setting it goes through the
  // window, on its own thread.
  PEPROCESS reader = Program("reader.exe");
  // Creation has logged messages of its own; the exact lists below need an empty start.
  g_creation->Messages.clear();
  // Just enough for "Renamed" and its terminator.
  char text[8];
  {
    ntsim::ScopedProcess as(reader);
    EXPECT_EQ(GetWindowTextA(h, text, 4), 3);
    EXPECT_STREQ(text, "Tit");
    // The full length, whatever a shorter buffer got before.
    EXPECT_EQ(GetWindowTextLengthA(h), 5);
    EXPECT_TRUE(SetWindowTextA(h, "Renamed"));
  }
  // Only the change of title reached the window; reading text and length from another process sent
  // it nothing.
  EXPECT_EQ(g_creation->Messages, (std::vector<UINT>{WM_SETTEXT}));
  EXPECT_EQ(FindWindowA("Words", "renamed"), h);
  // Its own process asks the window.
  int got = -1;
  // A different thread of the same process, so WM_GETTEXT has to cross to the window's thread and
  // be handled in its loop.
  Thread(app, [&] { got = GetWindowTextA(h, text, sizeof text); });
  ntsim::RunUntilIdle();
  EXPECT_EQ(got, 7);
  EXPECT_STREQ(text, "Renamed");
  EXPECT_EQ(g_creation->Messages, (std::vector<UINT>{WM_SETTEXT, WM_GETTEXT}));
  // No message ends the loop above, so the process is ended to stop its thread.
  win32sim::TerminateProcessOf(app, 0);
  ntsim::RunUntilIdle();
  EXPECT_TRUE(ntsim::ThreadEnded(owner));
}

// ---- Geometry
// --------------------------------------------------------------------------------------

TEST_F(DesktopTest, ClientAreasLeaveRoomForScrollBars) {
  PEPROCESS app = Program();
  auto w = Window(
      app, Top("frame", Rect(100, 50, 300, 250), WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL));
  HWND f = w->Handle();
  HWND kid = w->Create(Child(f, "kid", Rect(10, 10, 60, 40)));
  RECT r;
  ASSERT_TRUE(GetClientRect(f, &r));
  // The window is 200 by 200, and a scroll bar takes 16 from the width and another 16 from the
  // height, which leaves 184 by 184.
  EXPECT_EQ(r, Rect(0, 0, 184, 184));
  ASSERT_TRUE(GetWindowRect(kid, &r));
  // A child is placed relative to its parent's client area, which starts at (100, 50) here, so
  // (10, 10) becomes (110, 60).
  EXPECT_EQ(r, Rect(110, 60, 160, 90));
  POINT p{5, 5};
  // 110 + 5 = 115 and 60 + 5 = 65.
  ASSERT_TRUE(ClientToScreen(kid, &p));
  EXPECT_EQ((std::pair{p.x, p.y}), (std::pair{115L, 65L}));
  // The way back uses the frame's origin: 115 - 100 = 15 and 65 - 50 = 15.
  ASSERT_TRUE(ScreenToClient(f, &p));
  EXPECT_EQ((std::pair{p.x, p.y}), (std::pair{15L, 15L}));
  // The client area follows the metric even for a window that already exists: 200 - 20 = 180.
  win32sim::SetSystemMetric(SM_CXVSCROLL, 20);
  ASSERT_TRUE(GetClientRect(f, &r));
  EXPECT_EQ(r.right, 180);
  auto info = win32sim::InspectWindow(f);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Client.right, 180);
  EXPECT_EQ(info->Title, "frame");
  EXPECT_EQ(info->Process, app);
  EXPECT_TRUE(GetWindowRect(GetDesktopWindow(), &r));
  EXPECT_EQ(r, Rect(0, 0, 1024, 768));
}

struct PointCase {
  const char *Name;
  // In screen coordinates, while the children in the test are placed relative to their parents.
  POINT At;
  const char *Expected;  // title, or null for no window
  friend void PrintTo(const PointCase &c, std::ostream *os) { *os << c.Name; }
};

class WindowFromPointTest : public DesktopTest, public ::testing::WithParamInterface<PointCase> {};

// Hidden and disabled windows are passed over with their children; over a
// disabled child its parent answers. Children are clipped to their parent's
// client area.
TEST_P(WindowFromPointTest, DeepestShownWindowInZOrder) {
  PEPROCESS app = Program();
  auto back = Window(app, Top("back", Rect(0, 0, 400, 400), WS_POPUP | WS_VISIBLE));
  HWND b = back->Handle();
  back->Create(Child(b, "disabled", Rect(300, 300, 350, 350), WS_CHILD | WS_VISIBLE | WS_DISABLED));
  // Lies under the point (5, 5), where back has to answer although this child is deeper.
  back->Create(Child(b, "hiddenkid", Rect(0, 0, 50, 50), WS_CHILD));
  // Made after back, so it covers back where the two overlap, although it belongs to another
  // program.
  auto front =
      Window(Program("front.exe"), Top("front", Rect(100, 100, 200, 200), WS_POPUP | WS_VISIBLE));
  HWND f = front->Handle();
  // On the screen this covers 110 to 150 in both directions.
  front->Create(Child(f, "inner", Rect(10, 10, 50, 50)));
  // Runs from 190 to 250 across the screen, but front ends at 200, so only its first ten columns
  // can be hit.
  front->Create(Child(f, "overhang", Rect(90, 0, 150, 50)));
  auto hidden = Window(Program("hidden.exe"), Top("hidden", Rect(0, 0, 1024, 768), WS_POPUP));
  // Covers the whole screen above everything else. If hidden windows were not passed over, it
  // would answer for every point.
  ASSERT_TRUE(SetWindowPos(hidden->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));

  const PointCase &c = GetParam();
  HWND got = WindowFromPoint(c.At);
  if (c.Expected == nullptr) {
    EXPECT_EQ(got, nullptr);
    return;
  }
  ASSERT_NE(got, nullptr);
  char title[32];
  GetWindowTextA(got, title, sizeof title);
  EXPECT_STREQ(title, c.Expected);
}

// Left and top edges belong to a window, right and bottom edges do not: inner answers at 149 but
// no longer at 150, and front begins at (100, 100) but leaves (200, 200) to back. At (220, 110)
// overhang is cut off by its parent, so back answers.
INSTANTIATE_TEST_SUITE_P(
    Points, WindowFromPointTest,
    ::testing::Values(PointCase{"BackAlone", {5, 5}, "back"},
                      PointCase{"FrontOverBack", {150, 180}, "front"},
                      PointCase{"ChildOfFront", {120, 120}, "inner"},
                      PointCase{"ChildsLastPixel", {149, 149}, "inner"},
                      PointCase{"ChildsRightEdgeIsOutside", {150, 150}, "front"},
                      PointCase{"TopLeftIsInside", {100, 100}, "front"},
                      PointCase{"BottomRightIsOutside", {200, 200}, "back"},
                      PointCase{"OverhangInsideParent", {195, 110}, "overhang"},
                      PointCase{"OverhangClippedByParent", {220, 110}, "back"},
                      PointCase{"DisabledChildGivesItsParent", {310, 310}, "back"},
                      PointCase{"NothingThere", {500, 500}, nullptr}),
    [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace desktest
