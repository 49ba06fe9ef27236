// Hiding a secret's characters. The PDF's password is a one-time secret for
// a document, not a login, so its fields are text inputs masked by style:
// a browser offers to store what it sees typed into password inputs, never
// what goes into text ones. A browser without that style gets a password
// input after all, which still hides the text. Other secrets (the SMTP
// password, which is a login) are plain password inputs.

const MASK_BY_STYLE = CSS.supports("-webkit-text-security", "disc");

function byStyle(input) {
  return input.classList.contains("secret");
}

// Called once for each field marked "secret" in the page.
export function prepareSecret(input) {
  if (byStyle(input) && !MASK_BY_STYLE) {
    input.classList.remove("secret");
    input.type = "password";
  }
}

export function isMasked(input) {
  return byStyle(input) ? !input.classList.contains("secret-shown") : input.type === "password";
}

export function setMasked(input, masked) {
  if (byStyle(input)) {
    input.classList.toggle("secret-shown", !masked);
  } else {
    input.type = masked ? "password" : "text";
  }
}
