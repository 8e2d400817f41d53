#include "platform/host/LineFilter.h"

namespace gw {

void LineChain::Decode(std::string_view in, std::string& data, std::string& replies, size_t from) {
  if (from >= filters_.size()) {
    data.append(in);
    return;
  }
  a_.assign(in);
  for (size_t i = from; i < filters_.size(); ++i) {
    b_.clear();
    answers_.clear();
    filters_[i]->Decode(a_, b_, answers_);
    if (!answers_.empty()) Reply(i, answers_, replies);
    a_.swap(b_);
  }
  data += a_;
}

void LineChain::Reply(size_t i, std::string_view answers, std::string& replies) {
  std::string pass(answers), next;
  for (size_t j = i; j-- > 0;) {
    next.clear();
    filters_[j]->Encode(pass, next);
    pass.swap(next);
  }
  replies += pass;
}

void LineChain::Encode(std::string_view out, std::string& wire) {
  if (filters_.empty()) {
    wire.append(out);
    return;
  }
  a_.assign(out);
  for (size_t i = filters_.size(); i-- > 0;) {
    b_.clear();
    filters_[i]->Encode(a_, b_);
    a_.swap(b_);
  }
  wire += a_;
}

}  // namespace gw
