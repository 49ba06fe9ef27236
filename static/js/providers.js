// The mail services that the settings panel fills in by name: each one's
// SMTP server and port as the service's own help pages give them, the
// address domains that suggest it, and in one line (with the service's page
// on it) what the account needs before it can send from another program.
// The program speaks TLS from the first byte on port 465 and asks for
// STARTTLS on any other port, which is what these pages prescribe for the
// ports listed. Pure data and lookups; no page access.

// The choice for any server not listed: the fields stay as typed.
export const OTHER = "Altro";

export const OTHER_NOTE = "Server e porta come li indicano le istruzioni del tuo servizio di posta.";

export const PROVIDERS = [
  {
    name: "Gmail",
    server: "smtp.gmail.com",
    port: 465,
    domains: ["gmail.com"],
    note: "Serve una password per le app, che Google crea solo con la verifica in due passaggi attiva.",
    help: "https://support.google.com/accounts/answer/185833",
  },
  {
    name: "Outlook.com/Hotmail",
    server: "smtp-mail.outlook.com",
    port: 587,
    domains: ["outlook.com", "hotmail.com", "live.com"],
    note: "Serve una password per le app, che Microsoft crea solo con la verifica in due passaggi attiva.",
    help: "https://support.microsoft.com/en-us/account-billing/using-app-passwords-with-apps-that-don-t-support-two-step-verification-5896ed9b-4263-e681-128a-a6f2979a7944",
  },
  {
    name: "Microsoft 365",
    server: "smtp.office365.com",
    port: 587,
    domains: [],
    note: "L'amministratore dell'organizzazione deve attivare SMTP AUTH per questa casella.",
    help: "https://learn.microsoft.com/en-us/exchange/clients-and-mobile-in-exchange-online/authenticated-client-smtp-submission",
  },
];

export function providerNamed(name) {
  return PROVIDERS.find((p) => p.name === name);
}

// The service whose addresses end like `login`, if any: a suggestion only.
export function providerForAddress(login) {
  const at = login.trim().lastIndexOf("@");
  if (at < 0) {
    return undefined;
  }
  const domain = login.trim().slice(at + 1).toLowerCase();
  return PROVIDERS.find((p) => p.domains.includes(domain));
}
