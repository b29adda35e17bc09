/*
 * Cuts a message into parts, each a stretch of plain text with the compiled expression that
 * follows it, and joins them again with current values. Compile scans once from left to right and
 * stops at the first error; Format then walks the parts in order and evaluates each expression
 * anew. Columns from the expression compiler count within the braces, so both methods shift them
 * to the whole message.
 */
#include "host/debug/MessageTemplate.h"

#include "host/examine/SymbolTable.h"

std::variant<MessageTemplate, ExpressionError> MessageTemplate::Compile(std::string_view text,
                                                                        const SymbolTable& names) {
  MessageTemplate message;
  Part part;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    // Pairs are taken from the left: in "{{{A}" the first two braces give a literal '{' and the
    // third opens the expression.
    const bool doubled = at + 1 < text.size() && text[at + 1] == c;
    if (c == '}') {
      if (!doubled) {
        return ExpressionError{static_cast<int>(at) + 1, "a '}' of the text is written '}}'"};
      }
      part.text += c;
      ++at;
      continue;
    }
    if (c != '{') {
      part.text += c;
      continue;
    }
    if (doubled) {
      part.text += c;
      ++at;
      continue;
    }
    // The first '}' ends the expression, so a brace cannot stand inside one.
    const std::size_t close = text.find('}', at);
    if (close == std::string_view::npos) {
      return ExpressionError{static_cast<int>(at) + 1, "this '{' has no '}'"};
    }
    std::string_view inside = text.substr(at + 1, close - at - 1);
    // `at` counts from 0 and is the brace itself: with '{' at index 6 the expression starts at
    // column 8.
    part.column = static_cast<int>(at) + 2;
    const std::size_t colon = inside.rfind(':');
    if (colon != std::string_view::npos) {
      const std::string_view format = inside.substr(colon + 1);
      if (format != "d" && format != "x") {
        return ExpressionError{part.column + static_cast<int>(colon) + 1,
                               "the formats are :d (decimal) and :x (hexadecimal)"};
      }
      part.decimal = format == "d";
      inside = inside.substr(0, colon);
    }
    auto compiled = Expression::Compile(inside, names);
    if (auto* error = std::get_if<ExpressionError>(&compiled)) {
      error->column += part.column - 1;
      return *error;
    }
    part.expression = std::get<Expression>(std::move(compiled));
    message.parts_.push_back(std::move(part));
    // A fresh part, so that the text and the :d of this one do not carry over.
    part = Part{};
    // The loop's ++at then steps past the '}'.
    at = close;
  }
  // The closing part is added even when its text is empty; having no expression, it ends the
  // message.
  message.parts_.push_back(std::move(part));
  return message;
}

std::variant<MessageTemplate, ExpressionError> MessageTemplate::Compile(std::string_view text) {
  return Compile(text, Symbols());
}

std::string MessageTemplate::Format(ExpressionValue* failure) const {
  std::string message;
  bool failed = false;
  for (const Part& part : parts_) {
    message += part.text;
    if (!part.expression) continue;
    const Expression& expression = *part.expression;
    ExpressionValue value = expression.Evaluate();
    if (!value.ok()) {
      message += std::string("{") + value.error + "}";
      if (failure != nullptr && !failed) {
        // Column 1 of the expression is part.column of the message, hence the -1.
        value.column += part.column - 1;
        *failure = value;
      }
      failed = true;
      continue;
    }
    message +=
        part.decimal ? std::to_string(value.value) : HexValue(value.value, expression.IsByte());
  }
  return message;
}
