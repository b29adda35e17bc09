// A message with values in it, for logpoints: the text as written, with each {EXPR}
// replaced by the value of the expression (host/debug/Expression.h) when the message is made.
//
//   "lives {(lives)} at {PC}, score {W(score):d}"  ->  "lives 03 at C0B5, score 120"
//
// {EXPR} shows the value in hexadecimal as the registers are shown (2 digits for a byte,
// 4 for a word, no prefix), {EXPR:d} in decimal. {{ and }} are a brace of the text. Each
// expression is compiled once, with the message; an error in one is reported at its column
// in the whole message, as is a '{' without its '}' or a '}' alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/debug/Expression.h"

class MessageTemplate {
 public:
  static std::variant<MessageTemplate, ExpressionError> Compile(std::string_view text,
                                                                const SymbolTable& names);
  static std::variant<MessageTemplate, ExpressionError> Compile(std::string_view text);

  // The message now. An expression that cannot be evaluated (a division by zero) shows as
  // "{division by zero}"; the first such failure, with its column in the whole message,
  // goes to *failure when it is given (it is left alone when all went well).
  std::string Format(ExpressionValue* failure = nullptr) const;

 private:
  struct Part {
    std::string text;  // the text before the expression
    int column = 0;    // where the expression starts in the message, from 1
    bool decimal = false;
    std::optional<Expression> expression;  // none for the text after the last one
  };
  std::vector<Part> parts_;
};
