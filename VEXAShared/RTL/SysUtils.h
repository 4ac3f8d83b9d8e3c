#pragma once
// Exceptions and basic conversions of the runtime the product was written against.
// Every error the product raises derives from SysUtils::Exception and carries its message.

#include <stdexcept>
#include <string>
#include <string_view>

namespace SysUtils {

class Exception : public std::exception {
public:
  explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
  ~Exception() override = default;
  const char* what() const noexcept override { return FMessage.c_str(); }
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string Msg) { FMessage = std::move(Msg); }
  // The class name as the product would report it ("EConvertError").
  virtual const char* ClassName() const noexcept { return "Exception"; }

private:
  std::string FMessage;
};

#define VEXA_DECLARE_EXCEPTION(Name, Parent)                                \
  class Name : public Parent {                                              \
  public:                                                                   \
    using Parent::Parent;                                                   \
    const char* ClassName() const noexcept override { return #Name; }       \
  }

VEXA_DECLARE_EXCEPTION(EConvertError, Exception);
VEXA_DECLARE_EXCEPTION(EAssertionFailed, Exception);
VEXA_DECLARE_EXCEPTION(EInOutError, Exception);
VEXA_DECLARE_EXCEPTION(EFileNotFound, EInOutError);
VEXA_DECLARE_EXCEPTION(EInvalidCast, Exception);
VEXA_DECLARE_EXCEPTION(EInvalidOperation, Exception);
VEXA_DECLARE_EXCEPTION(EInvalidArgument, Exception);
VEXA_DECLARE_EXCEPTION(EListError, Exception);
VEXA_DECLARE_EXCEPTION(EStringListError, EListError);
VEXA_DECLARE_EXCEPTION(EArgumentOutOfRangeException, Exception);
VEXA_DECLARE_EXCEPTION(EStreamError, Exception);
VEXA_DECLARE_EXCEPTION(EReadError, EStreamError);
VEXA_DECLARE_EXCEPTION(EWriteError, EStreamError);
VEXA_DECLARE_EXCEPTION(EFCreateError, EStreamError);
VEXA_DECLARE_EXCEPTION(EFOpenError, EStreamError);
VEXA_DECLARE_EXCEPTION(EOSError, Exception);
VEXA_DECLARE_EXCEPTION(ENotSupportedException, Exception);
VEXA_DECLARE_EXCEPTION(EAbort, Exception);
VEXA_DECLARE_EXCEPTION(EVariantError, Exception);
VEXA_DECLARE_EXCEPTION(EOverflow, Exception);
VEXA_DECLARE_EXCEPTION(EZeroDivide, Exception);

// Raises EAssertionFailed when Cond is false: a programming error of the caller.
// The message names the unit: "<Msg> (<Unit>)".
void Assert(bool Cond, std::string_view Msg, std::string_view Unit);

// Raises EAbort: the silent exception used to leave an operation without an error message.
[[noreturn]] void Abort();

}  // namespace SysUtils
