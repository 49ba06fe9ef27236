// The mail services that the settings panel fills in by name: each one's
// SMTP server and port, the address domains that suggest it, and in one
// line (with the service's page on it, where there is one) what the account
// needs before it can send from another program.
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
  {
    name: "Libero",
    server: "smtp.libero.it",
    port: 465,
    domains: ["libero.it", "iol.it", "inwind.it", "blu.it", "giallo.it"],
    note: "In «Utente» l'indirizzo Libero completo, con la password della casella.",
  },
  {
    name: "Virgilio",
    server: "out.virgilio.it",
    port: 465,
    domains: ["virgilio.it"],
    note: "In «Utente» l'indirizzo Virgilio completo, con la password della casella.",
    help: "https://aiuto.virgilio.it/articolo/mail/configurare-virgilio-mail-con-client-di-posta-imap-e-smtp/",
  },
  {
    name: "Aruba",
    server: "smtps.aruba.it",
    port: 465,
    domains: ["aruba.it"],
    note: "Per le caselle di un dominio su Aruba: in «Utente» l'indirizzo completo della casella, con la sua password.",
    help: "https://guide.hosting.aruba.it/email/configurazione-email-pc-dispositivi-mobili/configurazione-casella-dominio-pc-mac-pop.aspx",
  },
  {
    name: "Aruba PEC",
    server: "smtps.pec.aruba.it",
    port: 465,
    domains: ["pec.it", "arubapec.it"],
    note: "Serve la password della casella PEC; con la verifica in due passaggi attiva, la password dedicata ai programmi di posta.",
    help: "https://guide.pec.it/posta-pec/configurare-casella-pec/bozza.aspx",
  },
  {
    name: "Legalmail PEC",
    server: "sendm.cert.legalmail.it",
    port: 465,
    domains: ["legalmail.it"],
    note: "In «Utente» lo User ID di Legalmail (non l'indirizzo PEC), con la password della casella PEC; Legalmail accetta al massimo 6 messaggi al minuto.",
    help: "https://help.infocert.it/home/elencofaq/guida-alla-configurazione-legalmail--",
  },
  {
    name: "Poste PEC",
    server: "mail.postecert.it",
    port: 465,
    domains: ["postecert.it"],
    note: "Serve la password della casella PEC.",
    help: "https://postecert.poste.it/pec/configurazione.shtml",
  },
  {
    name: "Register.it",
    server: "authsmtp.securemail.pro",
    port: 465,
    domains: [],
    note: "Per le caselle di un dominio su Register.it: utente e password del servizio SMTP della casella.",
  },
  {
    name: "Tiscali",
    server: "smtp.tiscali.it",
    port: 465,
    domains: ["tiscali.it"],
    note: "In «Utente» l'indirizzo Tiscali completo, con la password della casella.",
    help: "https://assistenza.tiscali.it/servizi/guida/posta-elettronica/",
  },
  {
    name: "iCloud",
    server: "smtp.mail.me.com",
    port: 587,
    domains: ["icloud.com", "me.com", "mac.com"],
    note: "Serve una password specifica per le app, che Apple crea solo con l'autenticazione a due fattori attiva.",
    help: "https://support.apple.com/en-us/102654",
  },
  {
    name: "Yahoo",
    server: "smtp.mail.yahoo.com",
    port: 465,
    domains: ["yahoo.com", "yahoo.it", "ymail.com", "rocketmail.com"],
    note: "Serve una password per le app, da generare nella sicurezza dell'account Yahoo.",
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
