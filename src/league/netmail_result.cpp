// The words shown for a result code of the netmail module; every failure is
// logged as well.
#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "league/broadcast.h"
#include "league/netmail.h"

void ShowNetmailResult(int result) {
  const char* failure = nullptr;
  switch (result) {
    case kNetmailDone:
      od_printf("`bright cyan`Finished\r\n");
      return;
    case kNetmailBadParameter:
      failure = "IBBS ERROR: Bad Parameter";
      break;
    case kNetmailNoMemory:
      failure = "IBBS ERROR: Not enough memory";
      break;
    case kNetmailMissingFolder:
      failure = "IBBS ERROR: Missing NetMail Directory";
      break;
    default:  // kNetmailGeneralFailure, and any code the module may add
      failure = "IBBS ERROR: General Failure";
      break;
  }
  ReportFailure(failure, "`Bright red`%s\n\r", failure);
}
