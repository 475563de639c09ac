var s = "unterminated
