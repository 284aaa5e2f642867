/*
 * Checks the bridge between game code and a Java host in both directions. Outgoing calls go
 * through JavaClass and JavaObject to whichever JavaHost is installed, with neutral answers when
 * the test installs none. Incoming host messages are addressed to a game object by name and wait
 * for a frame before a component on that object receives them.
 */
#include "engine/platform/JavaBridge.h"

#include "engine/core/GameObject.h"
#include "tests/support/Harness.h"

using namespace engine;
using namespace engine::platform;
using namespace testing_support;

namespace {

class ScriptedHost : public JavaHost {
public:
    std::vector<std::string> calls;
    JavaValue CallStatic(const std::string& c, const std::string& m, const std::vector<JavaValue>&) override {
        calls.push_back(c + "." + m);
        // A non-zero id makes the result count as a live object, and the 7 shows up again in the
        // log when Call runs on it.
        return JavaHandle{7};
    }
    JavaValue Call(JavaHandle o, const std::string& m, const std::vector<JavaValue>& args) override {
        calls.push_back(std::to_string(o.id) + "." + m + "/" + std::to_string(args.size()));
        return true;
    }
    JavaValue GetStatic(const std::string&, const std::string&) override { return {}; }
    JavaHandle New(const std::string&, const std::vector<JavaValue>&) override { return {9}; }
};

class Receiver : public Component, public IHostMessageReceiver {
public:
    std::vector<std::string> got;
    void OnHostMessage(const std::string& method, const std::string& message) override {
        got.push_back(method + ":" + message);
    }
};

}  // namespace

class JavaBridgeTest : public EngineTest {
protected:
    void TearDown() override {
        // The host is installed through a static call, so it is cleared here to keep it from
        // answering the next test.
        JavaHost::Set(nullptr);
        EngineTest::TearDown();
    }
};

TEST_F(JavaBridgeTest, DesktopHostAnswersNotAvailable) {
    JavaClass sdk("com.example.Sdk");
    JavaObject inst = sdk.CallStaticObject("Inst");
    EXPECT_TRUE(inst.IsNull());
    EXPECT_FALSE(inst.CallBool("isAvailable"));
    // Without a scripted host each kind of result has a neutral value: false, a null object or an
    // empty string.
    EXPECT_FALSE(sdk.CallStaticBool("ready", std::string("x"), int64_t{3}));
    EXPECT_TRUE(JavaObject::New("com.example.Activity").IsNull());
    EXPECT_EQ(AsString(inst.Call("name")), "");
}

TEST_F(JavaBridgeTest, CallsReachAnInstalledHostWithTheirArguments) {
    auto host = std::make_unique<ScriptedHost>();
    // Set takes ownership, so the raw pointer is taken before the move; it is good only while that
    // host stays installed.
    auto* h = host.get();
    JavaHost::Set(std::move(host));
    JavaObject inst = JavaClass("com.example.Sdk").CallStaticObject("Inst");
    EXPECT_FALSE(inst.IsNull());
    EXPECT_TRUE(inst.CallBool("show", std::string("banner"), int64_t{1}));
    // The static call logs class and method and yields handle 7; the instance call then logs that
    // id, the method and its two arguments, giving 7.show/2.
    EXPECT_EQ(h->calls, (std::vector<std::string>{"com.example.Sdk.Inst", "7.show/2"}));
}

TEST_F(JavaBridgeTest, HostMessagesArriveInTheNextFrameAtTheNamedObject) {
    auto* r = GameObject::Create("SdkCallback")->AddComponent<Receiver>();
    SendMessage("SdkCallback", "OnMsgCallback", R"({"MsgType":2})");
    SendMessage("Nobody", "OnMsgCallback", "{}");
    // Sending only queues the message, so nothing may arrive before a frame has run.
    EXPECT_TRUE(r->got.empty());
    StepFrames(1);
    EXPECT_EQ(r->got, (std::vector<std::string>{R"(OnMsgCallback:{"MsgType":2})"}));
    EXPECT_TRUE(log_.Contains("no object named Nobody"));
}
