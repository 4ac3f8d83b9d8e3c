/*
 * Tests the service call messages and the connections that carry them. A TServiceCall is encoded
 * to JSON text, passed through a channel (in-process dispatcher or HTTP) and decoded on the server
 * side. The server's TServiceResponse or fault then travels back the same way. TEchoServer is the
 * dispatcher: it answers with what it received, so names, order and value kinds can be checked
 * after a full round trip. Faults arrive as ERemoteServiceFault or as a registered exception
 * class, malformed text raises EServiceMessageError, and an unreachable server raises
 * EServiceTransportError.
 */
#include "server/VEXA.RemoteService.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

using namespace VEXA::RemoteService;
using VEXA::ServiceValue::TValue;
using VEXA::ServiceValue::TValueKind;

namespace {

// Registered in the fault test under its class name, so a fault carrying that name is raised as
// this type.
class EPatientNotFound : public SysUtils::Exception {
public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EPatientNotFound"; }
};

// A server object that echoes its parameters back and raises faults on request.
class TEchoServer : public IServiceDispatcher {
public:
  std::string LastRequest;
  // Keeps the raw request, then answers. Method Fail returns a fault whose class and message are
  // its first and second parameters by position, whatever their names. Any other method returns
  // Result (the parameter count), Session, Where (library.interface.method) and every parameter
  // echoed under its own name.
  std::string Dispatch(std::string_view RequestText) override {
    LastRequest = std::string(RequestText);
    try {
      TServiceCall Call = DecodeRequest(RequestText);
      if (Call.Method == "Fail")
        return EncodeFault(Call.Params.at(0).Value.AsString(), Call.Params.at(1).Value.AsString());
      TServiceResponse R;
      R.Add("Result", TValue(static_cast<long>(Call.Params.size())));
      R.Add("Session", Call.SessionID);
      R.Add("Where", Call.Library + "." + Call.Interface + "." + Call.Method);
      for (const auto& P : Call.Params) R.Add(P.Name, P.Value);
      return EncodeResponse(R);
    } catch (const SysUtils::Exception& E) {
      return EncodeFault(E.ClassName(), E.Message());
    }
  }
};

TValue AllKinds() {
  using VEXA::ServiceValue::TNamedValue;
  // One record with every value kind. The magnitude of Int is 2^53 + 1, which a double cannot hold
  // exactly, so it survives only if carried as an integer. The text and bytes need escaping, and
  // the list nests an empty array.
  return TValue::Record({{"Null", TValue()},
                         {"Bool", TValue(true)},
                         {"Int", TValue(static_cast<long>(-9007199254740993))},
                         {"Float", TValue(1.0)},
                         {"Cur", TValue::Currency(-123456)},
                         {"Date", TValue::DateTime(45000.25)},
                         {"Text", TValue("Zo\xC3\xAB \"quoted\" \\ \n")},
                         {"Bin", TValue::Bytes(std::string("\0\x01\xFE\xFF", 4))},
                         {"List", TValue::Array({TValue(1), TValue("two"), TValue::Array({})})},
                         {"Empty", TValue::Record({})}});
}

}  // namespace

// kZorSvrCore is the library constant, and the decoded call must show it as ZorSvrCore.
TEST(RemoteService, RequestKeepsNamesOrderAndEveryValueKind) {
  TServiceCall Call(kZorSvrCore, "LegacySvc", "NextAutonumberID");
  Call.SessionID = "abc";
  Call.Param("TableName", "PATIENTS").Param("FieldName", "PATIENTID").Param("All", AllKinds());
  TServiceCall Back = DecodeRequest(EncodeRequest(Call));
  EXPECT_EQ(Back.Library, "ZorSvrCore");
  EXPECT_EQ(Back.Interface, "LegacySvc");
  EXPECT_EQ(Back.Method, "NextAutonumberID");
  EXPECT_EQ(Back.SessionID, "abc");
  ASSERT_EQ(Back.Params.size(), 3u);
  // Declared order, not alphabetical.
  EXPECT_EQ(Back.Params[0].Name, "TableName");
  EXPECT_EQ(Back.Params[1].Name, "FieldName");
  EXPECT_EQ(Back.Params[2].Value, AllKinds());
  // 1.0 is integral, yet it must come back as a float rather than an integer.
  EXPECT_EQ(Back.Params[2].Value.Field("Float")->Kind(), TValueKind::vkFloat);
}

TEST(RemoteService, MalformedRequestsRaiseMessageErrors) {
  // Each case must be refused: empty text, non-JSON, a non-object, missing or non-string header
  // fields, params that are not an object, a non-string session, bad base64, an unknown $ marker,
  // and very deep nesting.
  const char* Cases[] = {
      "",
      "not json",
      "[1,2]",
      "{}",
      R"({"library":"L","interface":"I"})",
      R"({"library":1,"interface":"I","method":"M"})",
      R"({"library":"L","interface":"I","method":"M","params":[1]})",
      R"({"library":"L","interface":"I","method":"M","session":5})",
      R"({"library":"L","interface":"I","method":"M","params":{"B":{"$b64":"!!"}}})",
      R"({"library":"L","interface":"I","method":"M","params":{"B":{"$zz":1}}})",
      "{\"library\":\"L\",\"interface\":\"I\",\"method\":\"M\",\"params\":{\"x\":"
      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]"
      "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}}"};
  for (const char* C : Cases) {
    SCOPED_TRACE(C);
    EXPECT_THROW(DecodeRequest(C), EServiceMessageError);
  }
}

// An unregistered class name raises ERemoteServiceFault carrying that name. After
// RegisterFaultClass, the same fault is raised as the registered C++ type, so a caller can catch
// that type directly.
TEST(RemoteService, FaultsAreRaisedWithTheirClassNameAndMessage) {
  TEchoServer Server;
  TServiceConnection Conn(std::make_unique<TInProcessChannel>(Server));
  TRemoteService Svc(Conn, kZorSvrCore, "PatientSvc");
  try {
    Svc.Invoke("Fail", {{"Class", "EUnregisteredFault"}, {"Message", "Something: went wrong!"}});
    FAIL() << "no exception";
  } catch (const ERemoteServiceFault& E) {
    EXPECT_STREQ(E.ClassName(), "EUnregisteredFault");
    EXPECT_EQ(E.Message(), "Something: went wrong!");
  }
  RegisterFaultClass<EPatientNotFound>("EPatientNotFound");
  try {
    Svc.Invoke("Fail",
               {{"Class", "EPatientNotFound"}, {"Message", "LookupPatientName: Could not find patient!"}});
    FAIL() << "no exception";
  } catch (const EPatientNotFound& E) {
    EXPECT_STREQ(E.ClassName(), "EPatientNotFound");
    EXPECT_EQ(E.Message(), "LookupPatientName: Could not find patient!");
  }
}

// Several TRemoteService objects on one connection share its session. ServiceCount tracks how many
// are alive and falls back to 0 once they leave scope.
TEST(RemoteService, ServicesShareTheConnectionAndItsSession) {
  TEchoServer Server;
  TServiceConnection Conn(std::make_unique<TInProcessChannel>(Server));
  Conn.SetSessionID("S1");
  {
    TRemoteService A(Conn, kZorSvrCore, "LegacySvc");
    TRemoteService B(Conn, kZorSvrCore, "SuperbillSvc");
    EXPECT_EQ(Conn.ServiceCount(), 2u);
    TServiceResponse R = B.Invoke("InsertSuperbillTrack", {{"SuperbillNumber", 12}, {"PatientID", 7}});
    // Result is the echo server's parameter count, and two were sent.
    EXPECT_EQ(R.Result().AsInteger(), 2);
    EXPECT_EQ(R.Value("Session").AsString(), "S1");
    EXPECT_EQ(R.Value("Where").AsString(), "ZorSvrCore.SuperbillSvc.InsertSuperbillTrack");
    EXPECT_EQ(R.Value("PatientID"), TValue(7));
    // Reading a name the response lacks raises an exception instead of giving null.
    EXPECT_THROW(R.Value("Missing"), EServiceMessageError);
  }
  EXPECT_EQ(Conn.ServiceCount(), 0u);
}

TEST(RemoteService, AnswersThatAreNotServiceMessagesAreRefused) {
  // Empty text, an empty object, a bare result, a fault with only its class, and HTML are all
  // refused as responses.
  const char* Cases[] = {"", "{}", R"({"result":5})", R"({"fault":{"class":"E"}})", "<html>"};
  for (const char* C : Cases) {
    SCOPED_TRACE(C);
    EXPECT_THROW(DecodeResponse(C), EServiceMessageError);
  }
}

TEST(RemoteService, HttpChannelCarriesTheSameMessagesWithKeepAlive) {
  TEchoServer Echo;
  httplib::Server Http;
  std::mutex Lock;
  int Connections = 0;
  // Called once for each accepted socket, so Connections counts TCP connections, not requests.
  Http.set_socket_options([&](socket_t) {
    std::lock_guard G(Lock);
    ++Connections;
  });
  Http.Post(kServicePath, [&](const httplib::Request& Req, httplib::Response& Res) {
    // Handlers may run on the server's worker threads, and the lock serialises them with the
    // counter read further down.
    std::lock_guard G(Lock);
    Res.set_content(Echo.Dispatch(Req.body), "application/json");
  });
  // bind_to_any_port returns the free port it chose. Listening runs on its own thread, and the
  // loop below waits until it is up before the client connects.
  int Port = Http.bind_to_any_port("127.0.0.1");
  ASSERT_GT(Port, 0);
  std::thread T([&] { Http.listen_after_bind(); });
  while (!Http.is_running()) std::this_thread::yield();

  const std::string Url = "http://127.0.0.1:" + std::to_string(Port);
  {
    TServiceConnection Conn(std::make_unique<THTTPChannel>(Url));
    TRemoteService Svc(Conn, kZorSvrCore, "LegacySvc");
    for (int I = 0; I < 20; ++I) {
      TServiceResponse R = Svc.Invoke("Echo", {{"All", AllKinds()}, {"I", I}});
      ASSERT_EQ(R.Value("All"), AllKinds());
      ASSERT_EQ(R.Value("I").AsInteger(), I);
    }
    EXPECT_THROW(Svc.Invoke("Fail", {{"C", "EFoo"}, {"M", "bar"}}), ERemoteServiceFault);
    {
      std::lock_guard G(Lock);
      // Twenty-one calls (twenty echoes and one fault) went over one kept-alive connection, so the
      // count must still be one.
      EXPECT_EQ(Connections, 1) << "keep-alive should reuse one connection";
    }
  }  // closing the client ends the kept-alive connection, so the server stops at once
  Http.stop();
  T.join();
  // With the server stopped, a call on a new connection must fail as a transport error, not as a
  // message error.
  TServiceConnection Gone(std::make_unique<THTTPChannel>(Url));
  EXPECT_THROW(Gone.Invoke(TServiceCall(kZorSvrCore, "LegacySvc", "Echo")), EServiceTransportError);
}

TEST(RemoteService, DateTimeTextConversions) {
  using namespace VEXA::ServiceValue;
  double D;
  // Day 0 is 1899-12-30, the start of the day count.
  ASSERT_TRUE(TryISOToDateTime("1899-12-30", D));
  EXPECT_EQ(D, 0);
  ASSERT_TRUE(TryISOToDateTime("2024-02-29 18:00:00", D));
  EXPECT_EQ(DateTimeToISO(D), "2024-02-29 18:00:00");
  ASSERT_TRUE(TryUSDateToDateTime("1/2/2024", D));
  EXPECT_EQ(DateTimeToISO(D), "2024-01-02 00:00:00");
  // The ISO reader refuses a non-leap 29 February, month 13, hour 24, a one-digit month and plain
  // junk.
  for (const char* Bad : {"2023-02-29", "2024-13-01", "2024-01-01 24:00", "2024-1-01", "x"}) {
    SCOPED_TRACE(Bad);
    EXPECT_FALSE(TryISOToDateTime(Bad, D));
  }
  // The US reader refuses month 13, 30 February, two-digit years, an empty month and trailing
  // space.
  for (const char* Bad : {"13/01/2024", "02/30/2024", "1/2/24", "/1/2024", "01/02/2024 "}) {
    SCOPED_TRACE(Bad);
    EXPECT_FALSE(TryUSDateToDateTime(Bad, D));
  }
}

TEST(RemoteService, JsonReaderIsStrictAndDecodesEscapes) {
  // Wraps a JSON value as the only parameter V of a minimal request and returns it decoded.
  auto Value = [](const std::string& Json) {
    return DecodeRequest(R"({"library":"L","interface":"I","method":"M","params":{"V":)" + Json + "}}").Params.at(0).Value;
  };
  EXPECT_EQ(Value(R"("a\"b\\c\/d\n\u00e9\ud83d\ude00")"), TValue("a\"b\\c/d\n\xC3\xA9\xF0\x9F\x98\x80"));
  EXPECT_EQ(Value("-0.5e1"), TValue(-5.0));
  // INT64_MAX stays an integer, while one past it no longer fits and is read as a float.
  EXPECT_EQ(Value("9223372036854775807"), TValue(static_cast<long>(INT64_MAX)));
  EXPECT_EQ(Value("9223372036854775808").Kind(), TValueKind::vkFloat);
  EXPECT_EQ(Value(" [ 1 , { } , [ ] ] ").Items().size(), 3u);
  // Brackets, quotes and backslashes inside strings do not end the parameters early.
  EXPECT_EQ(Value(R"("a]}\"{[\\")"), TValue("a]}\"{[\\"));
  EXPECT_EQ(Value(R"([{"k":"}\\"},"]\\\""])").Items().at(1), TValue("]\\\""));
  // Covers mismatched brackets, leading zeros, incomplete numbers and literals, trailing and
  // missing commas, unknown escapes, lone surrogates, raw control characters, invalid or
  // surrogate-encoding UTF-8, comments, NaN, Infinity and unterminated strings.
  const char* Bad[] = {"[1}", "{\"a\":1]", "[[1]", R"("a\\\")", R"(["a\"])","01", "1.", ".5", "-", "1e", "+1", "tru", "nul", "[1,]", "{\"a\":1,}", "[1 2]", "\"\\x\"",
                       "\"\\ud800\"", "\"\\udc00\"", "\"\\u12G4\"", "\"tab\there\"", "\"\xFF\"", "\"\xC3\"",
                       "\"\xED\xA0\x80\"", "/* c */ 1", "1 // c", "NaN", "Infinity", "\"open"};
  for (const char* B : Bad) {
    SCOPED_TRACE(B);
    EXPECT_THROW(Value(B), EServiceMessageError);
  }
  // Text after the closing brace of the request is refused too.
  EXPECT_THROW(DecodeRequest(R"({"library":"L","interface":"I","method":"M"} x)"), EServiceMessageError);
  // Text that is not UTF-8 is sent with U+FFFD in place of the bad bytes, never as invalid JSON.
  TServiceCall Call("L", "I", "M");
  Call.Param("V", std::string("a\xFF" "b\xC3"));
  // Both the stray \xFF and the truncated sequence at the end are each replaced by one U+FFFD.
  EXPECT_EQ(DecodeRequest(EncodeRequest(Call)).Params.at(0).Value, TValue("a\xEF\xBF\xBD" "b\xEF\xBF\xBD"));
}
