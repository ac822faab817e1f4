// One league exchange run at a time on a BBS: an INBOUND job, the daily
// maintenance a caller starts and an OUTBOUND job may meet, and two runs
// working on one archive would each deliver its messages and each send it
// on. The lock on ZEP_BJ_X.LCK is held for the whole of an inbound or an
// outbound run; another run waits for it.
#pragma once

class ExchangeLock {
 public:
  ExchangeLock();
  ~ExchangeLock();
  ExchangeLock(const ExchangeLock&) = delete;
  ExchangeLock& operator=(const ExchangeLock&) = delete;

 private:
  int fd_;
};
