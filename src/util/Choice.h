#pragma once
// The answer to a question with Yes, No and Cancel, shared by the boxes that ask it and the code
// that asks through an interface of its own.
enum class Choice { Yes, No, Cancel };
